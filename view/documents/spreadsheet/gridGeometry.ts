// Where the rows and columns of a sheet grid sit, and which of them a
// scrolled viewport shows: prefix sums of the sizes and a binary search, so
// that a sheet of any size draws only the cells in view.

export const DEFAULT_COLUMN_PX = 96;
export const DEFAULT_ROW_PX = 24;
const MIN_COLUMN_PX = 24;
const MIN_ROW_PX = 18;

/** Offsets of `count` items: starts[i] is where item i begins, starts[count] the total. */
export function offsets(
  sizes: readonly (number | null)[],
  count: number,
  fallback: number,
  minimum: number,
): Float64Array {
  const starts = new Float64Array(count + 1);
  for (let i = 0; i < count; i++) {
    const size = sizes[i];
    starts[i + 1] = starts[i]! + (size == null ? fallback : Math.max(minimum, size));
  }
  return starts;
}

export const columnOffsets = (cols: readonly (number | null)[], count: number) =>
  offsets(cols, count, DEFAULT_COLUMN_PX, MIN_COLUMN_PX);
export const rowOffsets = (heights: readonly (number | null)[], count: number) =>
  offsets(heights, count, DEFAULT_ROW_PX, MIN_ROW_PX);

/** The item that covers `position` (the last one past the end). */
export function indexAt(starts: Float64Array, position: number): number {
  let lo = 0;
  let hi = starts.length - 2;
  if (hi < 0) return 0;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid]! <= position) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

export interface GridWindow {
  readonly firstRow: number;
  readonly lastRow: number;
  readonly firstColumn: number;
  readonly lastColumn: number;
}

/** The rows and columns (inclusive) a viewport shows, with a margin on every side. */
export function visibleWindow(
  rows: Float64Array,
  columns: Float64Array,
  view: { top: number; left: number; height: number; width: number },
  overscan = 4,
): GridWindow {
  const rowCount = rows.length - 1;
  const columnCount = columns.length - 1;
  if (rowCount <= 0 || columnCount <= 0) {
    return { firstRow: 0, lastRow: -1, firstColumn: 0, lastColumn: -1 };
  }
  return {
    firstRow: Math.max(0, indexAt(rows, view.top) - overscan),
    lastRow: Math.min(rowCount - 1, indexAt(rows, view.top + view.height) + overscan),
    firstColumn: Math.max(0, indexAt(columns, view.left) - overscan),
    lastColumn: Math.min(columnCount - 1, indexAt(columns, view.left + view.width) + overscan),
  };
}
