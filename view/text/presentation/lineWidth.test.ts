import { describe, expect, it } from 'vitest';
import { rowsOf } from './diffRowFixtures';
import { lineColumns, widestLineColumns } from './lineWidth';

describe('line widths in columns', () => {
  it.each([
    ['', 0],
    ['abc', 3],
    ['\tx', 5],
    ['ab\tx', 5],
    ['日本語', 6],
    ['a😀b', 4],
  ])('%j takes %i columns at tab size 4', (text, columns) => {
    expect(lineColumns(text, 4)).toBe(columns);
  });

  it('finds the widest line of either side, however far down it is', () => {
    const rows = rowsOf('=short', '~mid|a much longer right line', '-x', '+全角の行です');
    expect(widestLineColumns(rows, 4)).toBe('a much longer right line'.length);
    const tabbed = rowsOf('=a', '=\t\t\t\t\t\tz');
    expect(widestLineColumns(tabbed, 4)).toBe(25);
  });
});
