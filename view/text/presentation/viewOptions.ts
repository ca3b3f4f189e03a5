// How the diff is laid out. The tab's workspace keeps these; the view only
// reads them and reports changes.

import { clampFoldContext, DEFAULT_FOLD_CONTEXT } from './foldBlocks';

export const DEFAULT_ROW_HEIGHT = 28;

export interface DiffViewOptions {
  readonly showInlineDiff: boolean;
  readonly showWhitespace: boolean;
  readonly unified: boolean;
  /** Shows changed rows only, which also turns folding off. */
  readonly changesOnly: boolean;
  readonly foldUnchanged: boolean;
  readonly foldContext: number;
  /** Long lines wrap inside the pane; a row is as tall as its taller side. */
  readonly wrapLines: boolean;
  /** Pixels per row; below the default the rows use a compact style. */
  readonly rowHeight: number;
}

export const DEFAULT_DIFF_VIEW_OPTIONS: DiffViewOptions = {
  showInlineDiff: true,
  showWhitespace: false,
  unified: false,
  changesOnly: false,
  foldUnchanged: false,
  foldContext: DEFAULT_FOLD_CONTEXT,
  wrapLines: false,
  rowHeight: DEFAULT_ROW_HEIGHT,
};

export function resolveViewOptions(options: Partial<DiffViewOptions> | undefined): DiffViewOptions {
  const merged = { ...DEFAULT_DIFF_VIEW_OPTIONS, ...options };
  const rowHeight =
    Number.isFinite(merged.rowHeight) && merged.rowHeight >= 12
      ? Math.round(merged.rowHeight)
      : DEFAULT_ROW_HEIGHT;
  return { ...merged, foldContext: clampFoldContext(merged.foldContext), rowHeight };
}

export function isCompactRowHeight(rowHeight: number): boolean {
  return rowHeight < DEFAULT_ROW_HEIGHT;
}
