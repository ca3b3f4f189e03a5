// Geometry of the diff map: a thin overview of every display item with the
// part in view outlined. Runs of one colour become one bar so that a 100,000
// item result still draws with a few hundred rectangles.

import type { DiffRow } from '../textDiffTypes';
import type { DisplayItem } from './displayItems';

export const DIFF_MAP_WIDTH = 16;
export const DIFF_MAP_HEIGHT = 600;
export const DIFF_MAP_CHANGE_OPACITY = 0.85;
export const DIFF_MAP_MUTED_OPACITY = 0.12;
export const DIFF_MAP_VIEW_FILL_OPACITY = 0.16;
export const DIFF_MAP_VIEW_STROKE_OPACITY = 0.55;
export const DIFF_MAP_MIN_VIEW_HEIGHT = 6;

export const DIFF_MAP_TITLE = '差分マップ（クリックでジャンプ）';
export const DIFF_MAP_LABEL = '差分マップ — クリックした位置にジャンプ';

export type DiffMapCategory = 'added' | 'removed' | 'modified' | 'muted';

export interface DiffMapBar {
  readonly category: DiffMapCategory;
  readonly y: number;
  readonly height: number;
}

export function itemCategory(item: DisplayItem, rows: readonly DiffRow[]): DiffMapCategory {
  if (item.kind !== 'row') return 'muted';
  const type = item.unified !== null ? item.unified.type : rows[item.rowIndex]!.type;
  return type === 'equal' ? 'muted' : type;
}

/**
 * One bar per run of items of one category. Item i starts at i / count of the
 * height and is at least one pixel high; a run covers its items' union.
 */
export function diffMapBars(
  items: readonly DisplayItem[],
  rows: readonly DiffRow[],
  height: number = DIFF_MAP_HEIGHT,
): DiffMapBar[] {
  const count = items.length;
  const bars: DiffMapBar[] = [];
  if (count === 0) return bars;
  const step = height / count;
  const itemHeight = Math.max(1, step);
  let runStart = 0;
  let runCategory = itemCategory(items[0]!, rows);
  for (let i = 1; i <= count; i += 1) {
    const category = i < count ? itemCategory(items[i]!, rows) : null;
    if (category === runCategory) continue;
    const y = runStart * step;
    const bottom = Math.min(height, (i - 1) * step + itemHeight);
    bars.push({ category: runCategory, y, height: Math.max(bottom - y, itemHeight) });
    if (category !== null) {
      runStart = i;
      runCategory = category;
    }
  }
  return bars;
}

export interface ScrollMetrics {
  readonly scrollTop: number;
  readonly clientHeight: number;
  readonly scrollHeight: number;
}

export interface DiffMapViewRect {
  readonly y: number;
  readonly height: number;
}

export function diffMapViewRect(
  metrics: ScrollMetrics,
  height: number = DIFF_MAP_HEIGHT,
): DiffMapViewRect {
  const total = Math.max(metrics.scrollHeight, metrics.clientHeight, 1);
  const viewHeight = Math.max(
    DIFF_MAP_MIN_VIEW_HEIGHT,
    Math.min(height, (metrics.clientHeight / total) * height),
  );
  const y = Math.min(height - viewHeight, Math.max(0, (metrics.scrollTop / total) * height));
  return { y, height: viewHeight };
}

export function scrollPercent(metrics: ScrollMetrics): number {
  const range = metrics.scrollHeight - metrics.clientHeight;
  if (range <= 0) return 0;
  return Math.round(Math.min(1, Math.max(0, metrics.scrollTop / range)) * 100);
}

export function visiblePercent(metrics: ScrollMetrics): number {
  if (metrics.scrollHeight <= 0) return 100;
  return Math.round(Math.min(1, metrics.clientHeight / metrics.scrollHeight) * 100);
}

export function diffMapValueText(metrics: ScrollMetrics): string {
  return `位置 ${scrollPercent(metrics)}%、表示範囲 ${visiblePercent(metrics)}%`;
}

/** Scroll position for a click at a fraction of the map's height. */
export function scrollTopForFraction(fraction: number, metrics: ScrollMetrics): number {
  const range = Math.max(0, metrics.scrollHeight - metrics.clientHeight);
  return Math.round(Math.min(1, Math.max(0, fraction)) * range);
}
