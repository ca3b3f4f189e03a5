// The outline and counter the diff view publishes for the side panels.

import type { Hunk } from './hunks';
import { comparisonNodeLabel, LINE_ENDING_NOTE } from './diffTexts';
import type { OutlineItem, ResultsNavigation, ResultsOutline } from './resultsPublisher';
import type { DiffRow } from '../textDiffTypes';
import { movedBlocksInRange, type MovedView } from './movedRows';

export const OUTLINE_UNIT = 'ハンク';
export const NAVIGATION_UNIT = '差分';
export const COMPARISON_NODE_ID = 'comparison';

export interface OutlineInput {
  readonly rows: readonly DiffRow[];
  readonly hunks: readonly Hunk[];
  readonly leftName: string;
  readonly rightName: string;
  readonly activeIndex: number;
  readonly lineEndingsDiffer: boolean;
  readonly revision: number;
  readonly moved?: MovedView | null;
}

function hunkItem(rows: readonly DiffRow[], hunk: Hunk, moved: MovedView | null): OutlineItem {
  const first = rows[hunk.start]!;
  const blocks = movedBlocksInRange(moved, rows, hunk.start, hunk.end);
  const movedFlag = blocks.length > 0 ? { moved: true, movedBlocks: blocks } : {};
  const onLeft = first.type === 'removed';
  const line = (onLeft ? first.leftLineNo : first.rightLineNo) ?? 1;
  return {
    id: hunk.id,
    label: hunk.label,
    detail: hunk.detail,
    status: hunk.status,
    count: hunk.count,
    ...movedFlag,
    location: { type: 'line', side: onLeft ? 'left' : 'right', line },
  };
}

export function buildOutline(input: OutlineInput): ResultsOutline {
  const { hunks } = input;
  return {
    unit: OUTLINE_UNIT,
    // With no hunk there is nothing to list: an empty comparison node would be
    // counted as an item, and the list would say "1 / 1" beside "完全一致".
    nodes:
      hunks.length === 0
        ? []
        : [
            {
              id: COMPARISON_NODE_ID,
              label: comparisonNodeLabel(input.leftName, input.rightName),
              children: hunks.map((hunk) => hunkItem(input.rows, hunk, input.moved ?? null)),
            },
          ],
    revision: input.revision,
    activeId: hunks[input.activeIndex]?.id ?? null,
    note: input.lineEndingsDiffer ? LINE_ENDING_NOTE : null,
  };
}

export function buildNavigation(hunkCount: number, activeIndex: number): ResultsNavigation {
  return { count: hunkCount, activeIndex, unit: NAVIGATION_UNIT };
}
