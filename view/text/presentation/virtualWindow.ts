// The slice of display items worth putting in the document: those in view and
// a margin on both sides, so that a short scroll never shows blank space.

export const OVERSCAN_ROWS = 24;
/** Rendered before the viewport has been measured once. */
export const UNMEASURED_ROWS = 160;

export interface VirtualWindow {
  /** First rendered item. */
  readonly start: number;
  /** One past the last rendered item. */
  readonly end: number;
  readonly topSpacerPx: number;
  readonly bottomSpacerPx: number;
}

export function virtualWindow(
  itemCount: number,
  rowHeight: number,
  scrollTop: number,
  viewportHeight: number | null,
): VirtualWindow {
  let start: number;
  let end: number;
  if (viewportHeight === null) {
    start = 0;
    end = Math.min(itemCount, UNMEASURED_ROWS);
  } else {
    const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
    const inView = Math.ceil(viewportHeight / rowHeight) + 1;
    start = Math.min(itemCount, Math.max(0, first - OVERSCAN_ROWS));
    end = Math.min(itemCount, first + inView + OVERSCAN_ROWS);
  }
  return {
    start,
    end,
    topSpacerPx: start * rowHeight,
    bottomSpacerPx: (itemCount - end) * rowHeight,
  };
}
