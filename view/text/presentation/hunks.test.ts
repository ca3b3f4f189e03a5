import { describe, expect, it } from 'vitest';
import { equalRows, rowsOf } from './diffRowFixtures';
import { computeHunks, hunkIndexForRow } from './hunks';

describe('computeHunks', () => {
  it('groups consecutive changed rows into one hunk with its status and count', () => {
    const hunks = computeHunks(rowsOf('=a', '-b', '-c', '=d', '+e', '=f', '~g|G', '+h'));
    expect(
      hunks.map(({ id, start, end, status, count }) => ({ id, start, end, status, count })),
    ).toEqual([
      { id: 'h1', start: 1, end: 2, status: 'removed', count: 2 },
      { id: 'h4', start: 4, end: 4, status: 'added', count: 1 },
      { id: 'h6', start: 6, end: 7, status: 'modified', count: 2 },
    ]);
  });

  it('finds no hunk when every row is equal', () => {
    expect(computeHunks(rowsOf(...equalRows(5)))).toEqual([]);
  });

  it.each([
    ['collapses whitespace and trims', ['+   a \t  b  '], 'a b'],
    ['skips blank rows for the first content', ['+   ', '+second'], 'second'],
    ['labels an all-blank hunk', ['+', '+  \t'], '空行の変更'],
    ['keeps 48 characters as they are', [`+${'x'.repeat(48)}`], 'x'.repeat(48)],
    ['cuts 49 characters to 47 and an ellipsis', [`+${'x'.repeat(49)}`], `${'x'.repeat(47)}…`],
    ['reads the left side of a removed row', ['-gone'], 'gone'],
    ['reads the right side of a modified row', ['~old|new'], 'new'],
    ['counts characters, not code units', [`+${'😀'.repeat(49)}`], `${'😀'.repeat(47)}…`],
  ])('label %s', (_, entries, label) => {
    expect(computeHunks(rowsOf(...entries))[0]!.label).toBe(label);
  });

  it.each([
    ['one row gives its line number', ['=a', '+b'], '2'],
    ['several rows join first and last with an en dash', ['=a', '+b', '+c', '+d'], '2–4'],
    ['removed rows use left numbers', ['=a', '=b', '-c', '-d'], '3–4'],
    ['modified rows use right numbers', ['+x', '+y', '=a', '~b|B'], '4'],
  ])('detail: %s', (_, entries, detail) => {
    const hunks = computeHunks(rowsOf(...entries));
    expect(hunks[hunks.length - 1]!.detail).toBe(detail);
  });
});

describe('hunkIndexForRow', () => {
  it('finds the hunk holding a row, else the last one before it, else the first', () => {
    const hunks = computeHunks(rowsOf('=a', '+b', '=c', '=d', '-e', '=f'));
    expect([0, 1, 2, 3, 4, 5].map((r) => hunkIndexForRow(hunks, r))).toEqual([0, 0, 0, 0, 1, 1]);
  });
});
