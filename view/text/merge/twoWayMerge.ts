// Two-way merge over the rows of a text diff: every block of changed rows
// takes the left version, the right version or both; equal rows stay.

import type { DiffRow } from '../textDiffTypes';

export type BlockChoice = 'left' | 'right' | 'both';

export const BLOCK_CHOICES: readonly BlockChoice[] = ['left', 'both', 'right'];

export const BLOCK_CHOICE_LABELS: Readonly<Record<BlockChoice, string>> = {
  left: '左',
  right: '右',
  both: '両方',
};

export interface MergeBlock {
  /** Row indices of the block, both inclusive. */
  readonly start: number;
  readonly end: number;
}

/** Maximal runs of non-equal rows. */
export function mergeBlocks(rows: readonly DiffRow[]): MergeBlock[] {
  const blocks: MergeBlock[] = [];
  let i = 0;
  while (i < rows.length) {
    if (rows[i]!.type === 'equal') {
      i++;
      continue;
    }
    const start = i;
    while (i < rows.length && rows[i]!.type !== 'equal') i++;
    blocks.push({ start, end: i - 1 });
  }
  return blocks;
}

/** Choices by the first row of their block. */
export type BlockChoices = ReadonlyMap<number, BlockChoice>;

export const choiceOf = (choices: BlockChoices, block: MergeBlock): BlockChoice =>
  choices.get(block.start) ?? 'right';

/**
 * Choices for new rows: a block that still starts at the same row keeps its
 * choice, every other block starts at `right` (and so needs no entry).
 */
export function carryChoices(choices: BlockChoices, blocks: readonly MergeBlock[]): BlockChoices {
  const next = new Map<number, BlockChoice>();
  for (const block of blocks) {
    const kept = choices.get(block.start);
    if (kept !== undefined && kept !== 'right') next.set(block.start, kept);
  }
  return next;
}

/** The merged text: lines joined with LF, without a final break. */
export function twoWayMergedText(
  rows: readonly DiffRow[],
  blocks: readonly MergeBlock[],
  choices: BlockChoices,
): string {
  const lines: string[] = [];
  let next = 0;
  for (const block of blocks) {
    for (; next < block.start; next++) lines.push(rows[next]!.leftContent ?? '');
    const choice = choiceOf(choices, block);
    for (let i = block.start; i <= block.end; i++) {
      const { leftContent: left, rightContent: right } = rows[i]!;
      if (choice === 'left') {
        if (left !== null) lines.push(left);
      } else if (choice === 'right') {
        if (right !== null) lines.push(right);
      } else {
        if (left !== null) lines.push(left);
        if (right !== null && right !== left) lines.push(right);
      }
    }
    next = block.end + 1;
  }
  for (; next < rows.length; next++) lines.push(rows[next]!.leftContent ?? '');
  return lines.join('\n');
}

/** Whether a side's line of a row is taken by its block's choice. */
export function takesSide(choice: BlockChoice, side: 'left' | 'right'): boolean {
  return choice === 'both' || choice === side;
}
