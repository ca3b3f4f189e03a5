// Stepping between hunks and following the scroll position. Row heights are
// uniform, so every position is a multiple of the row height.

import type { StepDirection } from '../../contract/enums';

export type { StepDirection };

/** A jumped-to hunk sits this far below the top so the rows above it show. */
export const JUMP_OFFSET_PX = 100;
/** Scroll tracking waits this long after a jump so it does not undo the jump. */
export const JUMP_TRACKING_PAUSE_MS = 700;

export function canStep(active: number, count: number, direction: StepDirection): boolean {
  return direction === 'next' ? active < count - 1 : active > 0 && count > 0;
}

/** Moves by one hunk and stops at the ends. */
export function stepHunkIndex(active: number, count: number, direction: StepDirection): number {
  if (count === 0) return 0;
  const next = direction === 'next' ? active + 1 : active - 1;
  return Math.min(count - 1, Math.max(0, next));
}

export function jumpScrollTop(displayIndex: number, rowHeight: number): number {
  return Math.max(0, displayIndex * rowHeight - JUMP_OFFSET_PX);
}

/**
 * The hunk the reader is at: the last one whose first item is at or above the
 * item just below the top of the view.
 */
export function activeHunkForScroll(
  hunkFirstDisplay: readonly number[],
  scrollTop: number,
  rowHeight: number,
): number {
  const limit = Math.floor(Math.max(0, scrollTop) / rowHeight) + 1;
  let lo = 0;
  let hi = hunkFirstDisplay.length - 1;
  let found = 0;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (hunkFirstDisplay[mid]! <= limit) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

/** The hunk whose first item lies nearest to a fraction of the items. */
export function hunkNearestFraction(
  hunkFirstDisplay: readonly number[],
  fraction: number,
  itemCount: number,
): number {
  const target = Math.min(1, Math.max(0, fraction)) * itemCount;
  let best = 0;
  let bestDistance = Infinity;
  for (let i = 0; i < hunkFirstDisplay.length; i += 1) {
    const distance = Math.abs(hunkFirstDisplay[i]! - target);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

export function navigationCounterText(active: number, count: number): string {
  return count === 0 ? '差分なし' : `${Math.min(active, count - 1) + 1} / ${count} 差分`;
}
