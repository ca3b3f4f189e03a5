// Fold blocks: long runs of unchanged rows hidden behind one fold row, keeping
// a few rows of context next to each change.

import type { DiffRow } from '../textDiffTypes';

export const DEFAULT_FOLD_CONTEXT = 3;
export const MAX_FOLD_CONTEXT = 100;

export interface FoldBlock {
  /** start + ":" + end, stable while the rows and the context stay the same. */
  readonly id: string;
  /** Row indices; `end` is exclusive. */
  readonly start: number;
  readonly end: number;
}

export function clampFoldContext(value: number): number {
  if (!Number.isFinite(value)) return DEFAULT_FOLD_CONTEXT;
  return Math.min(MAX_FOLD_CONTEXT, Math.max(0, Math.trunc(value)));
}

export function computeFoldBlocks(rows: readonly DiffRow[], context: number): FoldBlock[] {
  const c = clampFoldContext(context);
  const blocks: FoldBlock[] = [];
  let i = 0;
  while (i < rows.length) {
    if (rows[i]!.type !== 'equal') {
      i += 1;
      continue;
    }
    const runStart = i;
    while (i < rows.length && rows[i]!.type === 'equal') i += 1;
    // Context is kept only on a side that has a change next to it.
    const start = runStart === 0 ? 0 : runStart + c;
    const end = i === rows.length ? i : i - c;
    // Hiding a single row behind a fold row would save nothing.
    if (end - start > 1) blocks.push({ id: `${start}:${end}`, start, end });
  }
  return blocks;
}

/** The block that hides a row, if any. */
export function foldBlockContaining(
  blocks: readonly FoldBlock[],
  rowIndex: number,
): FoldBlock | undefined {
  let lo = 0;
  let hi = blocks.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const block = blocks[mid]!;
    if (rowIndex < block.start) hi = mid - 1;
    else if (rowIndex >= block.end) lo = mid + 1;
    else return block;
  }
  return undefined;
}
