// Where the keyboard goes in a sheet's grid: the arrows move one cell, Home
// and End to the row's ends, Ctrl with them to the sheet's corners, Page Up
// and Page Down a screen of rows. A merged range is one stop, entered and
// left as a whole.

import type { MergeLayout } from './workbookDiffTypes';

export interface GridCell {
  readonly row: number;
  readonly column: number;
}

export interface GridShape {
  readonly numRows: number;
  readonly numCols: number;
  readonly merges: MergeLayout;
}

interface Span {
  readonly row: number;
  readonly column: number;
  readonly rs: number;
  readonly cs: number;
}

/** The merged range a cell lies in, or the cell alone. */
function spanOf(shape: GridShape, cell: GridCell): Span {
  for (const [key, extent] of Object.entries(shape.merges.mergeHeads)) {
    const [r, c] = key.split(',').map(Number) as [number, number];
    if (
      cell.row >= r &&
      cell.row < r + extent.rs &&
      cell.column >= c &&
      cell.column < c + extent.cs
    ) {
      return { row: r, column: c, ...extent };
    }
  }
  return { ...cell, rs: 1, cs: 1 };
}

const clamp = (n: number, low: number, high: number) => Math.min(high, Math.max(low, n));

/**
 * The cell a key leads to from `at` (null before any cell was chosen: the
 * first cell), or null when the key does not move in a grid.
 */
export function cellAfterKey(
  shape: GridShape,
  at: GridCell | null,
  key: { readonly key: string; readonly ctrlKey: boolean },
  pageRows: number,
): GridCell | null {
  if (shape.numRows === 0 || shape.numCols === 0) return null;
  const lastRow = shape.numRows - 1;
  const lastColumn = shape.numCols - 1;
  if (at === null) {
    return key.key.startsWith('Arrow') || key.key === 'Home' || key.key === 'End'
      ? { row: 0, column: 0 }
      : null;
  }
  const span = spanOf(shape, at);
  let target: GridCell;
  switch (key.key) {
    case 'ArrowRight':
      target = { row: at.row, column: Math.min(lastColumn, span.column + span.cs) };
      if (span.column + span.cs > lastColumn) target = at;
      break;
    case 'ArrowLeft':
      target = { row: at.row, column: Math.max(0, span.column - 1) };
      if (span.column === 0) target = at;
      break;
    case 'ArrowDown':
      target = { row: Math.min(lastRow, span.row + span.rs), column: at.column };
      if (span.row + span.rs > lastRow) target = at;
      break;
    case 'ArrowUp':
      target = { row: Math.max(0, span.row - 1), column: at.column };
      if (span.row === 0) target = at;
      break;
    case 'Home':
      target = key.ctrlKey ? { row: 0, column: 0 } : { row: at.row, column: 0 };
      break;
    case 'End':
      target = key.ctrlKey
        ? { row: lastRow, column: lastColumn }
        : { row: at.row, column: lastColumn };
      break;
    case 'PageDown':
      target = { row: clamp(at.row + pageRows, 0, lastRow), column: at.column };
      break;
    case 'PageUp':
      target = { row: clamp(at.row - pageRows, 0, lastRow), column: at.column };
      break;
    default:
      return null;
  }
  const landed = spanOf(shape, target);
  return { row: landed.row, column: landed.column };
}
