// Display items: what the panes list from top to bottom. Split view lists one
// item per result row, unified view one per unified row; a fold block is
// announced by a fold item at its start and, while collapsed, stands for all
// of its rows. With "changes only", a gap item between two changes that are
// not adjacent tells how many unchanged lines lie between them.

import type { DiffRow } from '../textDiffTypes';
import type { Side } from './diffSides';
import type { FoldBlock } from './foldBlocks';
import type { Hunk } from './hunks';
import type { UnifiedRow } from './unifiedRows';
import { groupDigits } from '../../contract/numberText';

export type DisplayItem =
  | { readonly kind: 'row'; readonly rowIndex: number; readonly unified: UnifiedRow | null }
  | { readonly kind: 'fold'; readonly block: FoldBlock; readonly expanded: boolean }
  | { readonly kind: 'gap'; readonly skipped: number; readonly beforeRow: number };

/** The text of a gap item. */
export function gapRowText(skipped: number): string {
  return `⋯ ${groupDigits(skipped)} 行の変更なし`;
}

export interface DisplayLayout {
  readonly items: readonly DisplayItem[];
  /** Per result row: its first item, the fold item while folded, or -1 when filtered out. */
  readonly rowToDisplay: Int32Array;
  /** Per hunk: the item of its first row. */
  readonly hunkFirstDisplay: readonly number[];
}

export interface DisplayLayoutInput {
  readonly rows: readonly DiffRow[];
  /** Null in split view. */
  readonly unifiedRows: readonly UnifiedRow[] | null;
  readonly hunks: readonly Hunk[];
  /** Only the blocks in effect: empty when folding is off or changes only are shown. */
  readonly blocks: readonly FoldBlock[];
  readonly expanded: ReadonlySet<string>;
  readonly changesOnly: boolean;
}

export function buildDisplayLayout(input: DisplayLayoutInput): DisplayLayout {
  const { rows, unifiedRows, hunks, changesOnly, expanded } = input;
  const blocks = changesOnly ? [] : input.blocks;
  const items: DisplayItem[] = [];
  const rowToDisplay = new Int32Array(rows.length).fill(-1);
  let blockAt = 0;
  // Unchanged rows left out since the last change shown ("changes only").
  let skipped = 0;
  let shownAny = false;

  // Walks source rows in order; `emit` pushes the items of one row.
  const place = (rowIndex: number, emit: () => void): number => {
    const block = blocks[blockAt];
    if (block !== undefined && rowIndex === block.start) {
      blockAt += 1;
      const isOpen = expanded.has(block.id);
      const foldIndex = items.length;
      items.push({ kind: 'fold', block, expanded: isOpen });
      if (!isOpen) {
        rowToDisplay.fill(foldIndex, block.start, block.end);
        return block.end;
      }
    }
    if (!changesOnly || rows[rowIndex]!.type !== 'equal') {
      if (skipped > 0 && shownAny) {
        items.push({ kind: 'gap', skipped, beforeRow: rowIndex });
      }
      skipped = 0;
      shownAny = true;
      if (rowToDisplay[rowIndex] === -1) rowToDisplay[rowIndex] = items.length;
      emit();
    } else {
      skipped += 1;
    }
    return rowIndex + 1;
  };

  if (unifiedRows === null) {
    let r = 0;
    while (r < rows.length) {
      const rowIndex = r;
      r = place(rowIndex, () => items.push({ kind: 'row', rowIndex, unified: null }));
    }
  } else {
    let u = 0;
    while (u < unifiedRows.length) {
      const rowIndex = unifiedRows[u]!.sourceIndex;
      let last = u;
      while (last + 1 < unifiedRows.length && unifiedRows[last + 1]!.sourceIndex === rowIndex) {
        last += 1;
      }
      const from = u;
      const next = place(rowIndex, () => {
        for (let k = from; k <= last; k += 1) {
          items.push({ kind: 'row', rowIndex, unified: unifiedRows[k]! });
        }
      });
      u = next === rowIndex + 1 ? last + 1 : skipToSource(unifiedRows, last + 1, next);
    }
  }

  return {
    items,
    rowToDisplay,
    hunkFirstDisplay: hunks.map((hunk) => rowToDisplay[hunk.start]!),
  };
}

function skipToSource(
  unifiedRows: readonly UnifiedRow[],
  from: number,
  sourceIndex: number,
): number {
  let u = from;
  while (u < unifiedRows.length && unifiedRows[u]!.sourceIndex < sourceIndex) u += 1;
  return u;
}

/**
 * The item that shows one side of a row: in unified view the added half of a
 * modified row sits one item below its removed half. Rows filtered out by
 * "changes only" give the next item that is shown, else the last one (-1
 * when nothing is shown).
 */
export function displayIndexForRow(
  layout: DisplayLayout,
  rows: readonly DiffRow[],
  rowIndex: number,
  side: Side,
  unified: boolean,
): number {
  let index = layout.rowToDisplay[rowIndex] ?? -1;
  if (index === -1) {
    for (let r = rowIndex + 1; r < layout.rowToDisplay.length; r += 1) {
      const next = layout.rowToDisplay[r]!;
      if (next !== -1) return next;
    }
    return layout.items.length - 1;
  }
  const item = layout.items[index];
  if (unified && side === 'right' && item?.kind === 'row' && rows[rowIndex]!.type === 'modified') {
    index += 1;
  }
  return index;
}

/** Row index that shows a side's line number, or -1 when no row has it. */
export function findRowForLine(rows: readonly DiffRow[], side: Side, lineNo: number): number {
  // A plain scan: it runs once per reveal, and rows lacking the side would
  // complicate a binary search for no gain a user could notice.
  for (let r = 0; r < rows.length; r += 1) {
    const row = rows[r]!;
    if ((side === 'left' ? row.leftLineNo : row.rightLineNo) === lineNo) return r;
  }
  return -1;
}
