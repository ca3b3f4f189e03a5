import { describe, expect, it } from 'vitest';
import { readSnapshotText, workspaceFromSnapshot } from './autosave/sessionSnapshot';
import { workspaceForEntry, type LibraryEntry } from './library/libraryStore';
import { workspaceForRecent } from './recents/recentComparisons';
import type { RecentRecord } from './recents/recentStore';
import {
  comparisonSettingsSchema,
  DEFAULT_COMPARISON_SETTINGS,
  settingsOfRecord,
  storedSettings,
  type ComparisonSettings,
} from './model/comparisonSettings';

// Settings that differ from the defaults in every field, so a field dropped on the way shows.
const SET: ComparisonSettings = {
  showInlineDiff: false,
  ignoreWhitespace: true,
  showWhitespace: true,
  structuredDiff: true,
  unified: true,
  changesOnly: true,
  foldUnchanged: true,
  foldContext: 7,
  alignSpreadsheetRows: true,
};

// As this and older versions write them: the library and the slot without the layout fields,
// the open tabs with every one.
const CORE_STORED = {
  showInlineDiff: false,
  ignoreWhitespace: true,
  showWhitespace: true,
  structuredDiff: true,
  unifiedView: true,
};
const core = {
  ...DEFAULT_COMPARISON_SETTINGS,
  showInlineDiff: false,
  ignoreWhitespace: true,
  showWhitespace: true,
  structuredDiff: true,
  unified: true,
};

describe('the one comparison-settings record', () => {
  it('reads back what it writes, under the stored names', () => {
    expect(storedSettings(SET)).toMatchObject({ unifiedView: true, foldContext: 7 });
    expect(comparisonSettingsSchema.parse(storedSettings(SET))).toEqual(SET);
  });

  it.each([
    [
      'the first version (no structured or unified field)',
      { showInlineDiff: false, ignoreWhitespace: true, showWhitespace: true },
      {
        ...DEFAULT_COMPARISON_SETTINGS,
        showInlineDiff: false,
        ignoreWhitespace: true,
        showWhitespace: true,
      },
    ],
    ['the library and the slot of today', CORE_STORED, core],
  ])('reads the settings of %s, with defaults for what it lacks', (_, stored, expected) => {
    expect(settingsOfRecord({ other: 'kept aside', ...stored })).toEqual(expected);
  });

  it('refuses settings of the wrong kind instead of guessing', () => {
    expect(settingsOfRecord({ ...CORE_STORED, unifiedView: 'yes' })).toBeNull();
    expect(settingsOfRecord({ ...CORE_STORED, foldContext: 1000 })).toBeNull();
    expect(settingsOfRecord({ ignoreWhitespace: true })).toBeNull();
  });

  it('opens records of the four stores as written today with their settings', () => {
    const snapshot = readSnapshotText(
      JSON.stringify({
        v: 1,
        inputStage: 'results',
        leftContent: 'a',
        rightContent: 'b',
        leftFilename: 'a.txt',
        rightFilename: 'b.txt',
        mainTab: 'diff',
        appliedProfile: null,
        ...CORE_STORED,
        savedAt: 1,
      }),
    );
    expect(snapshot.kind).toBe('migrated');
    if (snapshot.kind !== 'migrated') return;
    expect(workspaceFromSnapshot(snapshot.snapshot)).toMatchObject(core);

    const entry: LibraryEntry = {
      v: 1,
      id: 'e',
      name: 'n',
      inputStage: 'results',
      leftContent: 'a',
      rightContent: 'b',
      leftFilename: 'a.txt',
      rightFilename: 'b.txt',
      mainTab: 'diff',
      appliedProfile: null,
      ...CORE_STORED,
      savedAt: 1,
    };
    expect(workspaceForEntry(entry)).toMatchObject(core);

    const meta = { name: 'a.txt', sizeBytes: 1, modifiedAt: null, picker: 'web' as const };
    const recent: RecentRecord = {
      id: 'r',
      left: meta,
      right: { ...meta, name: 'b.txt' },
      mainTab: 'diff',
      ...CORE_STORED,
      lastOpenedAt: '2027-01-01T00:00:00.000Z',
    };
    expect(workspaceForRecent(recent)).toMatchObject(core);
  });
});
