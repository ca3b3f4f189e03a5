// Where each display item sits when rows differ in height (wrapped lines):
// heights per item, their running offsets, and the item at a scroll position.
// Items not measured yet use an estimate from their longest side, so that the
// scroll range is close to right before the rows were ever in view.

import type { DiffRow } from '../textDiffTypes';
import type { DisplayItem } from './displayItems';
import { lineColumns } from './lineWidth';
import { OVERSCAN_ROWS, type VirtualWindow } from './virtualWindow';

export interface RowGeometry {
  readonly count: number;
  readonly total: number;
  offsetOf(index: number): number;
  heightOf(index: number): number;
  /** The item at `top` (clamped to the items). */
  indexAt(top: number): number;
}

export class MeasuredGeometry implements RowGeometry {
  private readonly offsets: Float64Array;

  constructor(private readonly heights: Float64Array) {
    this.offsets = new Float64Array(heights.length + 1);
    for (let i = 0; i < heights.length; i += 1)
      this.offsets[i + 1] = this.offsets[i]! + heights[i]!;
  }

  get count(): number {
    return this.heights.length;
  }

  get total(): number {
    return this.offsets[this.heights.length]!;
  }

  offsetOf(index: number): number {
    return this.offsets[Math.max(0, Math.min(index, this.heights.length))]!;
  }

  heightOf(index: number): number {
    return this.heights[index] ?? 0;
  }

  indexAt(top: number): number {
    let lo = 0;
    let hi = this.heights.length - 1;
    if (hi < 0) return 0;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.offsets[mid]! <= top) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }
}

/** How many visual lines a text takes at `columns` columns per line (at least one). */
export function wrappedLines(text: string | null, columns: number, tabSize: number): number {
  if (text === null || text.length === 0) return 1;
  // No text is wider than twice its length plus tabs: short lines skip the count.
  if (text.length * Math.max(2, tabSize) <= columns) return 1;
  return Math.max(1, Math.ceil(lineColumns(text, tabSize) / Math.max(1, columns)));
}

/** The estimated height of every item: a row takes the lines of its taller side. */
export function estimateHeights(
  items: readonly DisplayItem[],
  rows: readonly DiffRow[],
  columns: number,
  rowHeight: number,
  tabSize: number,
): Float64Array {
  const heights = new Float64Array(items.length);
  for (let i = 0; i < items.length; i += 1) {
    const item = items[i]!;
    if (item.kind !== 'row') {
      heights[i] = rowHeight;
      continue;
    }
    if (item.unified !== null) {
      heights[i] = rowHeight * wrappedLines(item.unified.content, columns, tabSize);
      continue;
    }
    const row = rows[item.rowIndex]!;
    const lines = Math.max(
      wrappedLines(row.leftContent, columns, tabSize),
      wrappedLines(row.rightContent, columns, tabSize),
    );
    heights[i] = rowHeight * lines;
  }
  return heights;
}

/** The items worth rendering at a scroll position, as the fixed-height window does. */
export function geometryWindow(
  geometry: RowGeometry,
  scrollTop: number,
  viewportHeight: number | null,
  unmeasuredRows: number,
): VirtualWindow {
  const count = geometry.count;
  let start: number;
  let end: number;
  if (viewportHeight === null) {
    start = 0;
    end = Math.min(count, unmeasuredRows);
  } else {
    const first = geometry.indexAt(Math.max(0, scrollTop));
    const last = geometry.indexAt(Math.max(0, scrollTop) + viewportHeight);
    start = Math.max(0, first - OVERSCAN_ROWS);
    // One spare row below, as the fixed-height window keeps.
    end = Math.min(count, last + 2 + OVERSCAN_ROWS);
  }
  return {
    start,
    end,
    topSpacerPx: geometry.offsetOf(start),
    bottomSpacerPx: geometry.total - geometry.offsetOf(end),
  };
}
