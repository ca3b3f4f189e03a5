// Hunks: maximal runs of changed rows. They are what the user steps through,
// what the outline lists and what the diff map's colours summarise.

import type { DiffRow } from '../textDiffTypes';

export type HunkStatus = 'added' | 'removed' | 'modified';

export interface Hunk {
  /** "h" + index of the first row, stable while the rows stay the same. */
  readonly id: string;
  /** Row indices, both inclusive. */
  readonly start: number;
  readonly end: number;
  readonly status: HunkStatus;
  readonly label: string;
  readonly detail: string;
  readonly count: number;
}

const LABEL_MAX = 48;
const LABEL_CUT = 47;
export const BLANK_HUNK_LABEL = '空行の変更';

export function computeHunks(rows: readonly DiffRow[]): Hunk[] {
  const hunks: Hunk[] = [];
  let i = 0;
  while (i < rows.length) {
    if (rows[i]!.type === 'equal') {
      i += 1;
      continue;
    }
    const start = i;
    while (i < rows.length && rows[i]!.type !== 'equal') i += 1;
    hunks.push(makeHunk(rows, start, i - 1));
  }
  return hunks;
}

function makeHunk(rows: readonly DiffRow[], start: number, end: number): Hunk {
  let allAdded = true;
  let allRemoved = true;
  for (let r = start; r <= end; r += 1) {
    const type = rows[r]!.type;
    if (type !== 'added') allAdded = false;
    if (type !== 'removed') allRemoved = false;
  }
  const status: HunkStatus = allAdded ? 'added' : allRemoved ? 'removed' : 'modified';
  const first = hunkLineNo(rows[start]!);
  const last = hunkLineNo(rows[end]!);
  return {
    id: `h${start}`,
    start,
    end,
    status,
    label: hunkLabel(rows, start, end),
    detail: first === last ? `${first}` : `${first}–${last}`,
    count: end - start + 1,
  };
}

/** Removed rows are numbered on the left, every other row on the right. */
function hunkLineNo(row: DiffRow): number | string {
  const primary = row.type === 'removed' ? row.leftLineNo : row.rightLineNo;
  return primary ?? row.leftLineNo ?? row.rightLineNo ?? '';
}

function labelContent(row: DiffRow): string {
  if (row.type === 'removed') return row.leftContent ?? '';
  return row.rightContent ?? row.leftContent ?? '';
}

function hunkLabel(rows: readonly DiffRow[], start: number, end: number): string {
  for (let r = start; r <= end; r += 1) {
    const text = labelContent(rows[r]!).replace(/\s+/g, ' ').trim();
    if (text === '') continue;
    const chars = Array.from(text);
    return chars.length > LABEL_MAX ? `${chars.slice(0, LABEL_CUT).join('')}…` : text;
  }
  return BLANK_HUNK_LABEL;
}

/** Index of the hunk holding a row, else the last hunk before it, else 0. */
export function hunkIndexForRow(hunks: readonly Hunk[], rowIndex: number): number {
  let lo = 0;
  let hi = hunks.length - 1;
  let found = 0;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (hunks[mid]!.start <= rowIndex) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}
