// The text engine's result as a row source: every row is in memory already,
// so each question is answered at once from the rows and their hunks. Row
// positions are the result's rows (the split layout); the text view lays its
// folds, gaps and unified lines out over them itself.

import type { DiffRow } from '../textDiffTypes';
import type { Hunk } from './hunks';
import { buildOutline } from './outline';
import type { ChangeEntry, ChangePage, RowSource, ScreenRow } from './rowSource';
import type { StepDirection } from './navigation';

export interface MemoryRowSourceInput {
  readonly rows: readonly DiffRow[];
  readonly hunks: readonly Hunk[];
  readonly leftName: string;
  readonly rightName: string;
  readonly lineEndingsDiffer: boolean;
  readonly revision: number;
}

function screenRow(row: DiffRow, index: number): ScreenRow {
  return { ...row, index, side: null };
}

function entryOf(rows: readonly DiffRow[], hunk: Hunk, ordinal: number): ChangeEntry {
  const first = rows[hunk.start]!;
  return {
    ordinal,
    start: hunk.start,
    count: hunk.count,
    status: hunk.status,
    label: hunk.label,
    leftLine: first.leftLineNo,
    rightLine: first.rightLineNo,
  };
}

/** The first hunk starting after `row` (its index), or hunks.length. */
function firstHunkAfter(hunks: readonly Hunk[], row: number): number {
  let lo = 0;
  let hi = hunks.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (hunks[mid]!.start <= row) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Line numbers only grow down the rows, so the last numbered row of each side has the largest. */
export function maxLineNumberOf(rows: readonly DiffRow[]): number {
  let left = 0;
  let right = 0;
  for (let i = rows.length - 1; i >= 0 && (left === 0 || right === 0); i -= 1) {
    const row = rows[i]!;
    if (left === 0 && row.leftLineNo !== null) left = row.leftLineNo;
    if (right === 0 && row.rightLineNo !== null) right = row.rightLineNo;
  }
  return Math.max(left, right);
}

export function memoryRowSource(input: MemoryRowSourceInput): RowSource {
  const { rows, hunks } = input;
  const changeIndexOf = (row: number) => firstHunkAfter(hunks, row) - 1;
  return {
    rowCount: rows.length,
    changeCount: hunks.length,
    rowsInRange: (first, last) => {
      const out: ScreenRow[] = [];
      const end = Math.min(last, rows.length - 1);
      for (let i = Math.max(0, first); i <= end; i += 1) out.push(screenRow(rows[i]!, i));
      return out;
    },
    show: () => undefined,
    subscribe: () => () => undefined,
    getVersion: () => 0,
    findChange: (from: number | null, direction: StepDirection) => {
      if (hunks.length === 0) return Promise.resolve(null);
      if (direction === 'next') {
        const i = from === null ? 0 : firstHunkAfter(hunks, from);
        return Promise.resolve(hunks[i]?.start ?? null);
      }
      // Previous: the last hunk starting before `from`.
      const i = from === null ? hunks.length - 1 : firstHunkAfter(hunks, from - 1) - 1;
      return Promise.resolve(i >= 0 ? hunks[i]!.start : null);
    },
    changeIndexOf: (row) => Promise.resolve(changeIndexOf(row)),
    changes: (start, limit): Promise<ChangePage> => {
      const from = Math.max(0, Math.min(start, hunks.length));
      const to = Math.min(hunks.length, from + Math.max(0, limit));
      const entries: ChangeEntry[] = [];
      for (let i = from; i < to; i += 1) entries.push(entryOf(rows, hunks[i]!, i));
      return Promise.resolve({ total: hunks.length, start: from, entries });
    },
    outline: (activeIndex) =>
      buildOutline({
        rows,
        hunks,
        leftName: input.leftName,
        rightName: input.rightName,
        activeIndex,
        lineEndingsDiffer: input.lineEndingsDiffer,
        revision: input.revision,
      }),
    lacks: {},
    maxLineNumber: maxLineNumberOf(rows),
  };
}
