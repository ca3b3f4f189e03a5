// Two-way merge over the rows of a text diff: every block of changed rows
// takes the left version, the right version or both; equal rows stay.

import { splitLines } from '../core/lines';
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

/** The break that ends each line of the two texts ('' for a last line without one). */
export interface LineBreaks {
  readonly left: readonly string[];
  readonly right: readonly string[];
}

export function lineBreaksOf(leftText: string, rightText: string): LineBreaks {
  return {
    left: splitLines(leftText).map((line) => line.lineBreak),
    right: splitLines(rightText).map((line) => line.lineBreak),
  };
}

/**
 * The merged text. With the texts' line breaks, every line keeps its own, so
 * CR LF files stay CR LF and a missing final break stays missing; a line
 * without a break that is followed by another gets the first break the texts
 * use. Without them, lines are joined with LF and no final break.
 *
 * Equal rows may still differ in their breaks (CR LF against LF, or the last
 * line's break): they follow the side the block before them took (the first
 * block's side before any block, and the right, every block's first choice,
 * when there is none), so taking one side everywhere gives that text back
 * byte for byte. After a block taking both they follow the right.
 */
export function twoWayMergedText(
  rows: readonly DiffRow[],
  blocks: readonly MergeBlock[],
  choices: BlockChoices,
  breaks?: LineBreaks,
): string {
  const lines: string[] = [];
  const ends: string[] = [];
  const take = (row: DiffRow, side: 'left' | 'right') => {
    const content = side === 'left' ? row.leftContent : row.rightContent;
    const lineNo = side === 'left' ? row.leftLineNo : row.rightLineNo;
    if (content === null) return;
    lines.push(content);
    ends.push(lineNo === null ? '' : (breaks?.[side][lineNo - 1] ?? ''));
  };
  let next = 0;
  const first = blocks[0];
  let equalSide: 'left' | 'right' =
    first !== undefined && choiceOf(choices, first) === 'left' ? 'left' : 'right';
  const equalUpTo = (end: number) => {
    for (; next < end; next++) {
      const row = rows[next]!;
      const other = equalSide === 'left' ? 'right' : 'left';
      take(
        row,
        (equalSide === 'left' ? row.leftContent : row.rightContent) !== null ? equalSide : other,
      );
    }
  };
  for (const block of blocks) {
    equalUpTo(block.start);
    const choice = choiceOf(choices, block);
    equalSide = choice === 'left' ? 'left' : 'right';
    for (let i = block.start; i <= block.end; i++) {
      const row = rows[i]!;
      if (choice === 'left') take(row, 'left');
      else if (choice === 'right') take(row, 'right');
      else {
        take(row, 'left');
        if (row.rightContent !== null && row.rightContent !== row.leftContent) take(row, 'right');
      }
    }
    next = block.end + 1;
  }
  equalUpTo(rows.length);
  if (breaks === undefined) return lines.join('\n');
  const fallback = breaks.left.find((b) => b !== '') ?? breaks.right.find((b) => b !== '') ?? '\n';
  const out: string[] = [];
  for (let i = 0; i < lines.length; i++) {
    const last = i === lines.length - 1;
    out.push(lines[i]!, ends[i] !== '' || last ? ends[i]! : fallback);
  }
  return out.join('');
}

/** Whether a side's line of a row is taken by its block's choice. */
export function takesSide(choice: BlockChoice, side: 'left' | 'right'): boolean {
  return choice === 'both' || choice === side;
}
