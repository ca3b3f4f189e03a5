import { describe, expect, it } from 'vitest';
import type { DiffRow } from '../textDiffTypes';
import { equalRows, rowsOf } from './diffRowFixtures';
import {
  buildDisplayLayout,
  displayIndexForRow,
  findRowForLine,
  gapRowText,
  type DisplayItem,
} from './displayItems';
import { computeFoldBlocks } from './foldBlocks';
import { computeHunks } from './hunks';
import { deriveUnifiedRows } from './unifiedRows';

function layoutOf(
  rows: DiffRow[],
  opts: { unified?: boolean; fold?: boolean; expanded?: string[]; changesOnly?: boolean } = {},
) {
  return buildDisplayLayout({
    rows,
    unifiedRows: opts.unified ? deriveUnifiedRows(rows) : null,
    hunks: computeHunks(rows),
    blocks: opts.fold ? computeFoldBlocks(rows, 3) : [],
    expanded: new Set(opts.expanded ?? []),
    changesOnly: opts.changesOnly ?? false,
  });
}

function describeItems(items: readonly DisplayItem[]): string[] {
  return items.map((item) =>
    item.kind === 'fold'
      ? `fold ${item.block.id}${item.expanded ? ' open' : ''}`
      : item.kind === 'gap'
        ? `gap ${item.skipped}`
        : item.unified === null
          ? `row ${item.rowIndex}`
          : `row ${item.rowIndex} ${item.unified.type}`,
  );
}

describe('buildDisplayLayout', () => {
  const rows = rowsOf(...equalRows(10), '~a|b', '+c');

  it('replaces a collapsed block by one fold item at its start', () => {
    const layout = layoutOf(rows, { fold: true });
    expect(describeItems(layout.items)).toEqual([
      'fold 0:7',
      'row 7',
      'row 8',
      'row 9',
      'row 10',
      'row 11',
    ]);
    expect(Array.from(layout.rowToDisplay)).toEqual([0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5]);
    expect(layout.hunkFirstDisplay).toEqual([4]);
  });

  it('keeps the fold item above the rows of an expanded block', () => {
    const layout = layoutOf(rows, { fold: true, expanded: ['0:7'] });
    expect(describeItems(layout.items).slice(0, 3)).toEqual(['fold 0:7 open', 'row 0', 'row 1']);
    expect(layout.items).toHaveLength(13);
    expect(layout.hunkFirstDisplay).toEqual([11]);
  });

  it('counts a modified row once as a hunk row but shows it twice in unified view', () => {
    const layout = layoutOf(rowsOf('=x', '~a|b', '=y'), { unified: true });
    expect(computeHunks(rowsOf('=x', '~a|b', '=y'))[0]!.count).toBe(1);
    expect(describeItems(layout.items)).toEqual([
      'row 0 equal',
      'row 1 removed',
      'row 1 added',
      'row 2 equal',
    ]);
  });

  it('folds unified rows by their source rows', () => {
    const layout = layoutOf(rows, { unified: true, fold: true });
    expect(describeItems(layout.items)).toEqual([
      'fold 0:7',
      'row 7 equal',
      'row 8 equal',
      'row 9 equal',
      'row 10 removed',
      'row 10 added',
      'row 11 added',
    ]);
    expect(layout.hunkFirstDisplay).toEqual([4]);
  });

  it('shows changed rows only and ignores folding when changes only are asked for', () => {
    const layout = layoutOf(rows, { fold: true, changesOnly: true });
    expect(describeItems(layout.items)).toEqual(['row 10', 'row 11']);
    expect(layout.rowToDisplay[3]).toBe(-1);
  });

  it('puts the count of unchanged lines between changes that are not adjacent, in both views', () => {
    const spread = rowsOf('=a', '-b', '+c', '=d', '=e', '~f|g', ...equalRows(3), '+h', '=i');
    expect(describeItems(layoutOf(spread, { changesOnly: true }).items)).toEqual([
      'row 1',
      'row 2',
      'gap 2',
      'row 5',
      'gap 3',
      'row 9',
    ]);
    const unified = layoutOf(spread, { changesOnly: true, unified: true });
    expect(describeItems(unified.items)).toEqual([
      'row 1 removed',
      'row 2 added',
      'gap 2',
      'row 5 removed',
      'row 5 added',
      'gap 3',
      'row 9 added',
    ]);
    expect(unified.hunkFirstDisplay).toEqual([0, 3, 6]);
    expect(gapRowText(1234)).toBe('⋯ 1,234 行の変更なし');
  });
});

describe('displayIndexForRow', () => {
  const rows = rowsOf('=x', '~a|b', '=y', '+z');

  it('points at the added half of a modified row for its right side in unified view', () => {
    const layout = layoutOf(rows, { unified: true });
    expect(displayIndexForRow(layout, rows, 1, 'left', true)).toBe(1);
    expect(displayIndexForRow(layout, rows, 1, 'right', true)).toBe(2);
    expect(displayIndexForRow(layout, rows, 3, 'right', true)).toBe(4);
  });

  it('falls forward to the next shown row for a row hidden by changes only, else back to the last', () => {
    const layout = layoutOf(rows, { changesOnly: true });
    // Row 2 is left out behind the gap item at 1; the next shown row is item 2.
    expect(displayIndexForRow(layout, rows, 2, 'left', false)).toBe(2);
    const tail = rowsOf('+a', '=b');
    expect(displayIndexForRow(layoutOf(tail, { changesOnly: true }), tail, 1, 'left', false)).toBe(
      0,
    );
    const none = rowsOf('=a');
    expect(displayIndexForRow(layoutOf(none, { changesOnly: true }), none, 0, 'left', false)).toBe(
      -1,
    );
  });
});

describe('findRowForLine', () => {
  it('finds the row showing a line of a side, or -1', () => {
    const rows = rowsOf('=a', '-b', '+c', '=d');
    expect(findRowForLine(rows, 'left', 2)).toBe(1);
    expect(findRowForLine(rows, 'right', 2)).toBe(2);
    expect(findRowForLine(rows, 'right', 3)).toBe(3);
    expect(findRowForLine(rows, 'left', 9)).toBe(-1);
  });
});
