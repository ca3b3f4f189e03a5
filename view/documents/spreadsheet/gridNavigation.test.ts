import { describe, expect, it } from 'vitest';
import { cellAfterKey, type GridShape } from './gridNavigation';

// Four rows by four columns, B2:C3 merged.
const shape: GridShape = {
  numRows: 4,
  numCols: 4,
  merges: { mergeHeads: { '1,1': { rs: 2, cs: 2 } }, covered: ['1,2', '2,1', '2,2'] },
};
const key = (k: string, ctrlKey = false) => ({ key: k, ctrlKey });

describe('the keyboard in a sheet grid', () => {
  it.each([
    ['ArrowRight', { row: 0, column: 0 }, { row: 0, column: 1 }],
    ['ArrowRight', { row: 0, column: 3 }, { row: 0, column: 3 }],
    ['ArrowLeft', { row: 0, column: 0 }, { row: 0, column: 0 }],
    ['ArrowDown', { row: 3, column: 0 }, { row: 3, column: 0 }],
    ['ArrowUp', { row: 2, column: 0 }, { row: 1, column: 0 }],
    // Into a merged range lands on its head; out of it leaves the whole range.
    ['ArrowDown', { row: 0, column: 2 }, { row: 1, column: 1 }],
    ['ArrowRight', { row: 1, column: 1 }, { row: 1, column: 3 }],
    ['ArrowDown', { row: 1, column: 1 }, { row: 3, column: 1 }],
    ['ArrowLeft', { row: 2, column: 3 }, { row: 1, column: 1 }],
    ['Home', { row: 2, column: 3 }, { row: 2, column: 0 }],
    ['End', { row: 0, column: 1 }, { row: 0, column: 3 }],
  ])('%s from %o goes to %o', (k, from, to) => {
    expect(cellAfterKey(shape, from, key(k), 10)).toEqual(to);
  });

  it('goes to the corners with Ctrl and a screen of rows with the page keys', () => {
    expect(cellAfterKey(shape, { row: 2, column: 3 }, key('Home', true), 10)).toEqual({
      row: 0,
      column: 0,
    });
    expect(cellAfterKey(shape, { row: 0, column: 0 }, key('End', true), 10)).toEqual({
      row: 3,
      column: 3,
    });
    expect(cellAfterKey(shape, { row: 0, column: 0 }, key('PageDown'), 2)).toEqual({
      row: 2,
      column: 0,
    });
    expect(cellAfterKey(shape, { row: 3, column: 3 }, key('PageUp'), 10)).toEqual({
      row: 0,
      column: 3,
    });
  });

  it('starts at the first cell and lets other keys through', () => {
    expect(cellAfterKey(shape, null, key('ArrowDown'), 10)).toEqual({ row: 0, column: 0 });
    expect(cellAfterKey(shape, null, key('Enter'), 10)).toBeNull();
    expect(cellAfterKey(shape, { row: 0, column: 0 }, key('a'), 10)).toBeNull();
    expect(cellAfterKey({ ...shape, numRows: 0 }, null, key('ArrowDown'), 10)).toBeNull();
  });
});
