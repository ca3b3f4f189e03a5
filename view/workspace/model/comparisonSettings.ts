// How a comparison is set up and laid out, as the tab holds it and as every
// store keeps it: one record, read by one schema. The tab's names are the diff
// view's own options, so the view takes them as they are; the stores keep
// the names they have always written (`unifiedView`), so records of older and
// newer versions read each other.

import { z } from 'zod';
import type { DiffViewOptions } from '../../text/presentation/viewOptions';

export interface ComparisonSettings {
  readonly showInlineDiff: boolean;
  readonly ignoreWhitespace: boolean;
  readonly showWhitespace: boolean;
  /** Structured files (JSON, YAML…) compared by their structure. */
  readonly structuredDiff: boolean;
  readonly unified: boolean;
  readonly changesOnly: boolean;
  readonly foldUnchanged: boolean;
  readonly foldContext: number;
  /** The spreadsheet view aligns rows by content before comparing cells. */
  readonly alignSpreadsheetRows: boolean;
}

/** The view options the settings hold; the row height is the window's, not the comparison's. */
export type SettingsViewOptions = Omit<DiffViewOptions, 'rowHeight' | 'wrapLines'>;
// The settings are the view's options: a field renamed on one side fails to compile here.
type Missing = Exclude<keyof SettingsViewOptions, keyof ComparisonSettings>;
const viewOptionsAreSettings: Missing extends never ? true : Missing = true;
void viewOptionsAreSettings;

export const DEFAULT_COMPARISON_SETTINGS: ComparisonSettings = {
  showInlineDiff: true,
  ignoreWhitespace: false,
  showWhitespace: false,
  structuredDiff: false,
  unified: false,
  changesOnly: false,
  foldUnchanged: false,
  foldContext: 3,
  alignSpreadsheetRows: false,
};

/**
 * The settings every store has written since its first version, under their stored names;
 * the recent comparisons' strict store keeps exactly these.
 */
export const coreSettingsFields = {
  showInlineDiff: z.boolean(),
  ignoreWhitespace: z.boolean(),
  showWhitespace: z.boolean(),
  structuredDiff: z.boolean(),
  unifiedView: z.boolean(),
};

/**
 * The settings as stored. The first three are in every record any version wrote; the others
 * came later and some stores never wrote them, so a record without one reads its default.
 */
export const storedSettingsFields = {
  ...coreSettingsFields,
  structuredDiff: z.boolean().optional(),
  unifiedView: z.boolean().optional(),
  changesOnly: z.boolean().optional(),
  foldUnchanged: z.boolean().optional(),
  foldContext: z.number().int().min(0).max(100).optional(),
  alignSpreadsheetRows: z.boolean().optional(),
};

export type StoredSettings = z.infer<z.ZodObject<typeof storedSettingsFields>>;

/** The one schema: a stored record's settings (other keys are not looked at) to the tab's. */
export const comparisonSettingsSchema = z
  .object(storedSettingsFields)
  .transform((s): ComparisonSettings => ({
    showInlineDiff: s.showInlineDiff,
    ignoreWhitespace: s.ignoreWhitespace,
    showWhitespace: s.showWhitespace,
    structuredDiff: s.structuredDiff ?? DEFAULT_COMPARISON_SETTINGS.structuredDiff,
    unified: s.unifiedView ?? DEFAULT_COMPARISON_SETTINGS.unified,
    changesOnly: s.changesOnly ?? DEFAULT_COMPARISON_SETTINGS.changesOnly,
    foldUnchanged: s.foldUnchanged ?? DEFAULT_COMPARISON_SETTINGS.foldUnchanged,
    foldContext: s.foldContext ?? DEFAULT_COMPARISON_SETTINGS.foldContext,
    alignSpreadsheetRows:
      s.alignSpreadsheetRows ?? DEFAULT_COMPARISON_SETTINGS.alignSpreadsheetRows,
  }));

/** The settings of a tab (or of anything holding them), as a store writes them. */
export function storedSettings(s: ComparisonSettings): Required<StoredSettings> {
  return {
    showInlineDiff: s.showInlineDiff,
    ignoreWhitespace: s.ignoreWhitespace,
    showWhitespace: s.showWhitespace,
    structuredDiff: s.structuredDiff,
    unifiedView: s.unified,
    changesOnly: s.changesOnly,
    foldUnchanged: s.foldUnchanged,
    foldContext: s.foldContext,
    alignSpreadsheetRows: s.alignSpreadsheetRows,
  };
}

/** The settings a store has always written (see `coreSettingsFields`). */
export function coreStoredSettings(
  s: ComparisonSettings,
): z.infer<z.ZodObject<typeof coreSettingsFields>> {
  return {
    showInlineDiff: s.showInlineDiff,
    ignoreWhitespace: s.ignoreWhitespace,
    showWhitespace: s.showWhitespace,
    structuredDiff: s.structuredDiff,
    unifiedView: s.unified,
  };
}

/** The settings of a stored record (its other keys are not looked at); null when they do not fit. */
export function settingsOfRecord(record: unknown): ComparisonSettings | null {
  const read = comparisonSettingsSchema.safeParse(record);
  return read.success ? read.data : null;
}

/** What the diff view takes of a tab: its settings and its wrap, with the window's row height. */
export function viewOptionsOf(
  tab: ComparisonSettings & { readonly wrapLines: boolean },
  rowHeight: number,
): DiffViewOptions {
  return {
    showInlineDiff: tab.showInlineDiff,
    showWhitespace: tab.showWhitespace,
    unified: tab.unified,
    changesOnly: tab.changesOnly,
    foldUnchanged: tab.foldUnchanged,
    foldContext: tab.foldContext,
    wrapLines: tab.wrapLines,
    rowHeight,
  };
}
