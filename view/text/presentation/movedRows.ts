// How moved blocks show on the diff's rows: which side of a row is a moved
// line, the row classes that give it its colour (and mark both places of the
// block the reader jumped between), the gutter label naming the counterpart,
// the row a jump goes to, and the hunks that hold a move (for the change
// list's count and filter).

import { movedLineLookup, type MovedLineLookup } from '../movedLines';
import type { DiffRowType, MovedBlock } from '../textDiffTypes';
import type { Side } from './diffSides';

/** What these models read of a row: both engines' rows have it. */
export interface MovedRowShape {
  readonly type: DiffRowType | (string & {});
  readonly leftLineNo: number | null;
  readonly rightLineNo: number | null;
  /** The side a unified entry shows; null in the split layout. */
  readonly side?: Side | null;
}

export interface MovedView {
  readonly blocks: readonly MovedBlock[];
  readonly lookup: MovedLineLookup;
}

export const MOVED_ROW_CLASS = 'kv-moved';

export function movedView(blocks: readonly MovedBlock[] | undefined): MovedView | null {
  if (blocks === undefined || blocks.length === 0) return null;
  return { blocks, lookup: movedLineLookup(blocks) };
}

/** The block whose line this side of the row is, or −1 (an equal line never is). */
export function movedBlockOf(view: MovedView | null, row: MovedRowShape, side: Side): number {
  if (view === null) return -1;
  if (side === 'left') {
    if (row.type !== 'removed' && row.type !== 'modified') return -1;
    return view.lookup.left(row.leftLineNo);
  }
  if (row.type !== 'added' && row.type !== 'modified') return -1;
  return view.lookup.right(row.rightLineNo);
}

/** The side a row shows in a pane: the pane's own, else the unified entry's. */
export function shownSide(row: MovedRowShape, pane: Side | null): Side {
  if (pane !== null) return pane;
  if (row.side === 'left' || row.side === 'right') return row.side;
  return row.type === 'added' ? 'right' : 'left';
}

/** The classes a moved line adds to its row; `marked` is the block last jumped between. */
export function movedRowClass(
  view: MovedView | null,
  row: MovedRowShape,
  pane: Side | null,
  marked: number | null,
): string | undefined {
  const side = shownSide(row, pane);
  const block = movedBlockOf(view, row, side);
  if (block < 0) return undefined;
  const classes = [MOVED_ROW_CLASS, `${MOVED_ROW_CLASS}--${side === 'left' ? 'from' : 'to'}`];
  if (view!.blocks[block]!.kind === 'movedChanged') classes.push(`${MOVED_ROW_CLASS}--changed`);
  if (block === marked) classes.push(`${MOVED_ROW_CLASS}--marked`);
  return classes.join(' ');
}

/** The line on the other side where the block starts. */
export function counterpartLine(block: MovedBlock, side: Side): number {
  return side === 'left' ? block.rightStart : block.leftStart;
}

/** "移動（→ 214 行目）": the gutter's link to the other place of the block. */
export function movedGutterLabel(block: MovedBlock, side: Side): string {
  return `移動（→ ${counterpartLine(block, side)} 行目）`;
}

/** Said to a screen reader and in the tooltip: where the link goes. */
export function movedGutterTitle(block: MovedBlock, side: Side): string {
  const other = side === 'left' ? '右' : '左';
  const kind = block.kind === 'movedChanged' ? '移動して変更したブロック' : '移動したブロック';
  return `${kind}: ${other}の ${counterpartLine(block, side)} 行目へ`;
}

/** The row is the first line of its block on that side (where the gutter link goes). */
export function startsMovedBlock(view: MovedView | null, row: MovedRowShape, side: Side): boolean {
  const block = movedBlockOf(view, row, side);
  if (block < 0) return false;
  const b = view!.blocks[block]!;
  return side === 'left' ? row.leftLineNo === b.leftStart : row.rightLineNo === b.rightStart;
}

/** Index of the row holding a side's line (line numbers only grow down the rows), or −1. */
export function rowOfLine(rows: readonly MovedRowShape[], side: Side, lineNo: number): number {
  let lo = 0;
  let hi = rows.length - 1;
  const at = (i: number) => {
    // Rows without a line on this side take the number of the nearest row above that has one.
    for (let j = i; j >= 0; j--) {
      const n = side === 'left' ? rows[j]!.leftLineNo : rows[j]!.rightLineNo;
      if (n !== null) return n;
    }
    return 0;
  };
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (at(mid) < lineNo) lo = mid + 1;
    else hi = mid;
  }
  const n = rows[lo] && (side === 'left' ? rows[lo]!.leftLineNo : rows[lo]!.rightLineNo);
  return n === lineNo ? lo : -1;
}

/** Whether rows [start, end] hold a moved line on either side. */
export function rangeHoldsMove(
  view: MovedView | null,
  rows: readonly MovedRowShape[],
  start: number,
  end: number,
): boolean {
  if (view === null) return false;
  for (let i = start; i <= end; i++) {
    const row = rows[i]!;
    if (movedBlockOf(view, row, 'left') >= 0 || movedBlockOf(view, row, 'right') >= 0) return true;
  }
  return false;
}

/** The moved blocks (their indexes, in order) with a line in rows [start, end]. */
export function movedBlocksInRange(
  view: MovedView | null,
  rows: readonly MovedRowShape[],
  start: number,
  end: number,
): number[] {
  if (view === null) return [];
  const found = new Set<number>();
  for (let i = start; i <= end; i++) {
    const row = rows[i]!;
    for (const side of ['left', 'right'] as const) {
      const block = movedBlockOf(view, row, side);
      if (block >= 0) found.add(block);
    }
  }
  return [...found].sort((a, b) => a - b);
}

/** "移動 3" */
export const movedCountLabel = (view: MovedView | null) => `移動 ${view?.blocks.length ?? 0}`;

/** What the unified view's rows need of a moved block's old place. */
interface UnifiedLine {
  readonly sourceIndex: number;
  readonly type: string;
  readonly side: Side;
}

/**
 * The unified lines with each moved block shown once, at its new place: of
 * its removed lines at the old place only the first stays, as the "移動元"
 * marker; the others are left out.
 */
export function foldMovedOrigins<T extends UnifiedLine>(
  lines: readonly T[],
  rows: readonly MovedRowShape[],
  view: MovedView | null,
): readonly T[] {
  if (view === null) return lines;
  return lines.filter((line) => {
    if (line.side !== 'left' || line.type !== 'removed') return true;
    const row = rows[line.sourceIndex]!;
    const block = movedBlockOf(view, row, 'left');
    return block < 0 || row.leftLineNo === view.blocks[block]!.leftStart;
  });
}

/** In the unified view, the row standing for a moved block's old place. */
export function isMovedOrigin(
  view: MovedView | null,
  row: MovedRowShape,
  pane: Side | null,
): boolean {
  return pane === null && shownSide(row, null) === 'left' && startsMovedBlock(view, row, 'left');
}

/** "移動元（→ 214 行目）": the unified view's marker at a block's old place. */
export function movedOriginLabel(block: MovedBlock): string {
  return `移動元（→ ${block.rightStart} 行目）`;
}

/** What a jump between the places of a block says to the reader. */
export function movedJumpAnnouncement(block: MovedBlock, to: Side): string {
  const line = to === 'left' ? block.leftStart : block.rightStart;
  return `移動したブロックの${to === 'left' ? '移動元' : '移動先'}（${to === 'left' ? '左' : '右'}の ${line} 行目）へ移動しました`;
}
