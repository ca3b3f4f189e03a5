// Where each change of a diff lies in the two texts: the lines it covers on
// each side, as half-open ranges of 0-based line indices. A change one side
// lacks has an empty range there, placed where its lines would go. Copying a
// change across and stepping through changes both read these.

import type { DiffRow } from '../textDiffTypes';

export interface LineRange {
  /** 0-based index of the first line. */
  readonly start: number;
  /** Index after the last line; equal to `start` for an empty range. */
  readonly end: number;
}

export interface ChangeBlock {
  /** The hunk's id ("h" + its first row), the same the outline and navigation use. */
  readonly id: string;
  /** Rows of the change, both inclusive. */
  readonly firstRow: number;
  readonly lastRow: number;
  readonly left: LineRange;
  readonly right: LineRange;
}

export type CopyDirection = 'toRight' | 'toLeft';

/** The changes of `rows`, in order; every non-equal run of rows is one change. */
export function changeBlocks(rows: readonly DiffRow[]): ChangeBlock[] {
  const blocks: ChangeBlock[] = [];
  // Lines seen so far on each side: where an empty range is placed.
  let leftSeen = 0;
  let rightSeen = 0;
  let i = 0;
  while (i < rows.length) {
    const row = rows[i]!;
    if (row.type === 'equal') {
      if (row.leftLineNo !== null) leftSeen = row.leftLineNo;
      if (row.rightLineNo !== null) rightSeen = row.rightLineNo;
      i += 1;
      continue;
    }
    const first = i;
    let leftStart: number | null = null;
    let rightStart: number | null = null;
    let leftEnd = leftSeen;
    let rightEnd = rightSeen;
    while (i < rows.length && rows[i]!.type !== 'equal') {
      const r = rows[i]!;
      if (r.leftLineNo !== null) {
        leftStart ??= r.leftLineNo - 1;
        leftEnd = r.leftLineNo;
      }
      if (r.rightLineNo !== null) {
        rightStart ??= r.rightLineNo - 1;
        rightEnd = r.rightLineNo;
      }
      i += 1;
    }
    blocks.push({
      id: `h${first}`,
      firstRow: first,
      lastRow: i - 1,
      left: { start: leftStart ?? leftSeen, end: leftEnd },
      right: { start: rightStart ?? rightSeen, end: rightEnd },
    });
    leftSeen = leftEnd;
    rightSeen = rightEnd;
  }
  return blocks;
}

/** The change that holds `row`, or null when the row is unchanged. */
export function blockAtRow(blocks: readonly ChangeBlock[], row: number): ChangeBlock | null {
  let lo = 0;
  let hi = blocks.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const b = blocks[mid]!;
    if (row < b.firstRow) hi = mid - 1;
    else if (row > b.lastRow) lo = mid + 1;
    else return b;
  }
  return null;
}
