import { describe, expect, it } from 'vitest';
import { equalRows, rowsOf } from './diffRowFixtures';
import { clampFoldContext, computeFoldBlocks, foldBlockContaining } from './foldBlocks';

describe('computeFoldBlocks', () => {
  it('never folds an equal run of two rows between changes', () => {
    expect(computeFoldBlocks(rowsOf('+a', '=b', '=c', '-d'), 3)).toEqual([]);
  });

  it('folds rows 0 to 6 of a leading run of 10 and keeps the last 3 visible', () => {
    const rows = rowsOf(...equalRows(10), '+changed');
    expect(computeFoldBlocks(rows, 3)).toEqual([{ id: '0:7', start: 0, end: 7 }]);
  });

  it('keeps context on both sides of a run between changes and after the last change', () => {
    const rows = rowsOf('+a', ...equalRows(10), '-b', ...equalRows(5));
    expect(computeFoldBlocks(rows, 3)).toEqual([
      { id: '4:8', start: 4, end: 8 },
      { id: '15:17', start: 15, end: 17 },
    ]);
  });

  it('does not fold a single row', () => {
    expect(computeFoldBlocks(rowsOf('+a', ...equalRows(7), '-b'), 3)).toEqual([]);
  });

  it('folds a whole result of equal rows', () => {
    expect(computeFoldBlocks(rowsOf(...equalRows(4)), 3)).toEqual([
      { id: '0:4', start: 0, end: 4 },
    ]);
  });

  it('folds every unchanged row with context 0', () => {
    expect(computeFoldBlocks(rowsOf('+a', '=b', '=c', '-d'), 0)).toEqual([
      { id: '1:3', start: 1, end: 3 },
    ]);
  });
});

describe('clampFoldContext', () => {
  it.each([
    [-5, 0],
    [3.7, 3],
    [250, 100],
    [Number.NaN, 3],
  ])('clamps %s to %s', (value, expected) => {
    expect(clampFoldContext(value)).toBe(expected);
  });
});

describe('foldBlockContaining', () => {
  it('finds the block of a row and nothing outside blocks', () => {
    const blocks = computeFoldBlocks(rowsOf('+a', ...equalRows(10), '-b', ...equalRows(5)), 3);
    expect(foldBlockContaining(blocks, 4)?.id).toBe('4:8');
    expect(foldBlockContaining(blocks, 7)?.id).toBe('4:8');
    expect(foldBlockContaining(blocks, 8)).toBeUndefined();
    expect(foldBlockContaining(blocks, 16)?.id).toBe('15:17');
  });
});
