// Comparing two workbook documents sheet by sheet and cell by cell.
//
// Sheets pair by exact name (the left's order, then the right's new names; a
// name twice in one workbook pairs once, with its last occurrence), except
// that two workbooks of one sheet each pair those sheets whatever their names:
// a book saved under another sheet name is still the same table. Cells
// pair by position: row n with row n, column by column, texts compared
// exactly. Merged ranges compare as a set per sheet; only ranges that are
// the same on both sides are drawn merged.
//
// With `alignRows`, the rows of each sheet pair are first aligned by a
// minimal line diff over the rows' texts, so that an inserted row is one
// added row instead of a shift of every row below it; only rows the
// alignment pairs are compared cell by cell.

import { internPair } from '../../text/core/intern';
import { myersDiff } from '../../text/core/myers';
import { forEachPair } from '../../text/core/rows';
import type { MergeRange, SheetData } from './workbookDocument';
import type {
  CellDiff,
  CellStatus,
  MergeLayout,
  RowSources,
  SheetDiff,
  WorkbookDiff,
} from './workbookDiffTypes';

export const MAX_COMPARED_CELLS = 500000;

const NO_MERGES: MergeLayout = { mergeHeads: {}, covered: [] };

function cellStatus(left: string, right: string): CellStatus {
  if (left === right) return 'same';
  if (left === '') return 'added';
  if (right === '') return 'removed';
  return 'modified';
}

const widthOf = (sheet: SheetData) => sheet.rows.reduce((w, row) => Math.max(w, row.length), 0);

function fit<T>(list: readonly T[] | undefined, length: number): (T | null)[] {
  return Array.from({ length }, (_, i) => list?.[i] ?? null);
}

/** Null when both are unknown, else the larger (a missing value counting as 0). */
function larger(a: number | null | undefined, b: number | null | undefined): number | null {
  if (a == null && b == null) return null;
  return Math.max(a ?? 0, b ?? 0);
}

function tooLarge(name: string, numRows: number, numCols: number): SheetDiff {
  return {
    name,
    status: 'too-large',
    rows: [],
    numRows,
    numCols,
    mismatched: 0,
    cols: [],
    rowHeights: [],
    merges: NO_MERGES,
    mergesDiffer: false,
  };
}

function layoutOf(ranges: readonly MergeRange[]): MergeLayout {
  const mergeHeads: Record<string, { rs: number; cs: number }> = {};
  const covered: string[] = [];
  for (const { r, c, rs, cs } of ranges) {
    mergeHeads[`${r},${c}`] = { rs, cs };
    for (let i = 0; i < rs; i++) {
      for (let j = 0; j < cs; j++) if (i !== 0 || j !== 0) covered.push(`${r + i},${c + j}`);
    }
  }
  return { mergeHeads, covered };
}

const mergeKey = (m: MergeRange) => `${m.r},${m.c},${m.rs},${m.cs}`;

function oneSided(sheet: SheetData, side: 'left' | 'right'): SheetDiff {
  const numRows = sheet.rows.length;
  const numCols = widthOf(sheet);
  if (numRows * numCols > MAX_COMPARED_CELLS) return tooLarge(sheet.name, numRows, numCols);
  let mismatched = 0;
  const rows = sheet.rows.map((row) =>
    Array.from({ length: numCols }, (_, c): CellDiff => {
      const text = row[c] ?? '';
      if (text !== '') mismatched++;
      return side === 'left'
        ? { left: text, right: '', status: 'removed' }
        : { left: '', right: text, status: 'added' };
    }),
  );
  return {
    name: sheet.name,
    status: side === 'left' ? 'left-only' : 'right-only',
    rows,
    numRows,
    numCols,
    mismatched,
    cols: fit(sheet.cols, numCols),
    rowHeights: fit(sheet.rowHeights, numRows),
    merges: layoutOf(sheet.merges ?? []),
    mergesDiffer: false,
  };
}

/** Grid rows as pairs of source rows: position by position, or by a row alignment. */
function pairRows(left: SheetData, right: SheetData, alignRows: boolean): RowSources[] {
  if (!alignRows) {
    const count = Math.max(left.rows.length, right.rows.length);
    return Array.from({ length: count }, (_, r) => ({
      left: r < left.rows.length ? r : null,
      right: r < right.rows.length ? r : null,
    }));
  }
  // A row's text: its cells joined by a character no cell text of a workbook holds as a separator.
  const key = (row: readonly string[]) => row.join('\u0000');
  const { left: a, right: b } = internPair(left.rows.map(key), right.rows.map(key));
  const outcome = myersDiff(a, b);
  if (outcome.kind !== 'done') throw new Error('row alignment did not finish');
  const pairs: RowSources[] = [];
  forEachPair(outcome.runs, (l, r) => pairs.push({ left: l, right: r }));
  return pairs;
}

function bothSides(left: SheetData, right: SheetData, alignRows: boolean): SheetDiff {
  const sources = pairRows(left, right, alignRows);
  const numRows = sources.length;
  const numCols = Math.max(widthOf(left), widthOf(right));
  if (numRows * numCols > MAX_COMPARED_CELLS) {
    const refused = tooLarge(left.name, numRows, numCols);
    return right.name === left.name ? refused : { ...refused, rightName: right.name };
  }

  let mismatched = 0;
  const rows = sources.map(({ left: l, right: r }) => {
    const leftRow = l === null ? undefined : left.rows[l];
    const rightRow = r === null ? undefined : right.rows[r];
    const cells = new Array<CellDiff>(numCols);
    for (let c = 0; c < numCols; c++) {
      const L = leftRow?.[c] ?? '';
      const R = rightRow?.[c] ?? '';
      const status = cellStatus(L, R);
      if (status !== 'same') mismatched++;
      cells[c] = { left: L, right: R, status };
    }
    return cells;
  });

  const leftMerges = left.merges ?? [];
  const rightMerges = right.merges ?? [];
  const leftKeys = new Set(leftMerges.map(mergeKey));
  const mergesDiffer =
    leftMerges.length !== rightMerges.length || rightMerges.some((m) => !leftKeys.has(mergeKey(m)));

  // Drawn merged: ranges the same on both sides that land on the same grid rows.
  const gridRowOf = (side: 'left' | 'right') => {
    const map = new Map<number, number>();
    sources.forEach((s, i) => {
      const row = s[side];
      if (row !== null) map.set(row, i);
    });
    return map;
  };
  const leftGrid = alignRows ? gridRowOf('left') : null;
  const rightGrid = alignRows ? gridRowOf('right') : null;
  const shown: MergeRange[] = [];
  for (const m of rightMerges) {
    if (!leftKeys.has(mergeKey(m))) continue;
    if (leftGrid === null || rightGrid === null) {
      shown.push(m);
      continue;
    }
    const top = leftGrid.get(m.r);
    let together = top !== undefined;
    for (let i = 0; together && i < m.rs; i++) {
      together = leftGrid.get(m.r + i) === top! + i && rightGrid.get(m.r + i) === top! + i;
    }
    if (together) shown.push({ ...m, r: top! });
  }

  const cols = Array.from({ length: numCols }, (_, c) => larger(left.cols?.[c], right.cols?.[c]));
  const rowHeights = sources.map((s) =>
    larger(
      s.left === null ? null : left.rowHeights?.[s.left],
      s.right === null ? null : right.rowHeights?.[s.right],
    ),
  );
  return {
    name: left.name,
    ...(right.name !== left.name ? { rightName: right.name } : {}),
    status: mismatched === 0 && !mergesDiffer ? 'same' : 'different',
    rows,
    numRows,
    numCols,
    mismatched,
    cols,
    rowHeights,
    merges: layoutOf(shown),
    mergesDiffer,
    ...(alignRows ? { rowSources: sources } : {}),
  };
}

/** Sheet names in pairing order, each with its last occurrence on either side. */
function pairSheets(left: readonly SheetData[], right: readonly SheetData[]) {
  if (left.length === 1 && right.length === 1) {
    return [{ name: left[0]!.name, left: left[0], right: right[0] }];
  }
  const lastLeft = new Map(left.map((s) => [s.name, s]));
  const lastRight = new Map(right.map((s) => [s.name, s]));
  const names = [...new Set([...left.map((s) => s.name), ...right.map((s) => s.name)])];
  return names.map((name) => ({ name, left: lastLeft.get(name), right: lastRight.get(name) }));
}

export function diffWorkbooks(
  left: readonly SheetData[],
  right: readonly SheetData[],
  alignRows = false,
): WorkbookDiff {
  const sheets = pairSheets(left, right).map(({ left: l, right: r }) => {
    if (l !== undefined && r !== undefined) return bothSides(l, r, alignRows);
    return l !== undefined ? oneSided(l, 'left') : oneSided(r!, 'right');
  });
  let totalMismatched = 0;
  let totalCells = 0;
  let sheetsWithMergesOnly = 0;
  let sheetsTooLarge = 0;
  for (const sheet of sheets) {
    totalMismatched += sheet.mismatched;
    if (sheet.status === 'too-large') sheetsTooLarge++;
    else totalCells += sheet.numRows * sheet.numCols;
    if (sheet.status === 'different' && sheet.mismatched === 0 && sheet.mergesDiffer) {
      sheetsWithMergesOnly++;
    }
  }
  return { sheets, totalMismatched, totalCells, sheetsWithMergesOnly, sheetsTooLarge };
}
