// Which characters of one side of a row are marked as changed inside the line.

import type { DiffRow, InlineRange } from '../textDiffTypes';
import { charDiffRanges, type CharDiffRanges } from './charDiff';
import type { Side } from './diffSides';

const NONE: readonly InlineRange[] = [];

// Rows are immutable and shared by every render of a result, so a row's
// comparison is done once however often it scrolls into view.
const computed = new WeakMap<object, CharDiffRanges>();

/** What a row needs for its inline marks; a native page row has these fields too. */
export type InlineRow = Pick<DiffRow, 'leftContent' | 'rightContent' | 'inlineRanges'> & {
  readonly type: string;
};

export function inlineRangesFor(
  row: InlineRow,
  side: Side,
  showInlineDiff: boolean,
): readonly InlineRange[] {
  if (!showInlineDiff) return NONE;
  if (row.inlineRanges !== undefined) return row.inlineRanges[side];
  if (row.type !== 'modified' || row.leftContent === null || row.rightContent === null) return NONE;
  let ranges = computed.get(row);
  if (ranges === undefined) {
    ranges = charDiffRanges(row.leftContent, row.rightContent);
    computed.set(row, ranges);
  }
  return ranges[side];
}
