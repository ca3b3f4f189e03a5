// Rows of different heights for wrapped lines. After each render the rows in
// the document are measured (a row is as tall as the taller of its two sides,
// so the panes stay aligned); rows never rendered keep their estimate. When
// measuring moves the rows above the view, the panes move by as much, so the
// line the reader looks at stays put.

import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { DiffRow } from '../textDiffTypes';
import type { DisplayItem } from './displayItems';
import { estimateHeights, MeasuredGeometry, type RowGeometry } from './rowGeometry';

/** The code cell's right padding (see diffView.css). */
const CODE_PADDING_PX = 16;
const TAB_SIZE = 4;
const FALLBACK_COLUMNS = 80;

export interface WrappedRows {
  /** Null when lines do not wrap: every row then has the fixed height. */
  readonly geometry: RowGeometry | null;
  readonly attachPane: (element: HTMLDivElement | null) => (() => void) | void;
}

/** Natural heights per item, left (or unified) and right, for one set of items at one width. */
interface Measured {
  readonly items: readonly DisplayItem[];
  readonly columns: number;
  readonly heights: ReadonlyMap<number, readonly [number, number]>;
}

const NONE: ReadonlyMap<number, readonly [number, number]> = new Map();

function naturalHeight(row: HTMLElement, rowHeight: number): number {
  // An empty side stretches to the row, so it says nothing of its own height.
  const code = row.querySelector<HTMLElement>('.kv-diff-code:not(.kv-diff-code--empty)');
  return Math.max(rowHeight, code ? code.offsetHeight : rowHeight);
}

function buildGeometry(
  estimates: Float64Array,
  heights: ReadonlyMap<number, readonly [number, number]>,
  rowHeight: number,
): MeasuredGeometry {
  const out = new Float64Array(estimates);
  for (const [index, [a, b]] of heights) {
    if (index < out.length) out[index] = Math.max(rowHeight, a || out[index]!, b);
  }
  return new MeasuredGeometry(out);
}

function shiftPanes(panes: readonly HTMLElement[], delta: number): void {
  for (const pane of panes) pane.scrollTop += delta;
}

/** Measures the rendered rows of every pane; null when nothing changed. */
function measureRows(
  panes: readonly HTMLElement[],
  known: ReadonlyMap<number, readonly [number, number]>,
  count: number,
  rowHeight: number,
): Map<number, readonly [number, number]> | null {
  let next: Map<number, readonly [number, number]> | null = null;
  panes.forEach((pane, paneIndex) => {
    for (const row of pane.querySelectorAll<HTMLElement>('[role="row"][aria-rowindex]')) {
      const index = Number(row.getAttribute('aria-rowindex')) - 1;
      if (!(index >= 0 && index < count)) continue;
      const height = naturalHeight(row, rowHeight);
      const before = (next ?? known).get(index) ?? [0, 0];
      if (before[paneIndex === 0 ? 0 : 1] === height) continue;
      next ??= new Map(known);
      next.set(index, paneIndex === 0 ? [height, before[1]] : [before[0], height]);
    }
  });
  return next;
}

const widths = new WeakMap<HTMLElement, number>();

/** The width of one column of the code face, measured once per table. */
function characterWidth(table: HTMLElement): number {
  const known = widths.get(table);
  if (known !== undefined) return known;
  const probe = document.createElement('span');
  probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre';
  probe.textContent = '0'.repeat(64);
  table.appendChild(probe);
  const width = probe.getBoundingClientRect().width / 64;
  probe.remove();
  if (width > 0) widths.set(table, width);
  return width;
}

function columnsOf(pane: HTMLElement): number | null {
  const code = pane.querySelector<HTMLElement>('.kv-diff-row .kv-diff-code');
  const table = pane.querySelector<HTMLElement>('.kv-diff-table');
  if (!code || !table) return null;
  const ch = characterWidth(table);
  const available = code.clientWidth - CODE_PADDING_PX;
  return ch > 0 && available > 0 ? Math.max(1, Math.floor(available / ch)) : null;
}

/** `scrollTop` and `viewportHeight` change the rows in the document, so they ask for a measure. */
export function useWrappedRows(
  enabled: boolean,
  items: readonly DisplayItem[],
  rows: readonly DiffRow[],
  rowHeight: number,
  scrollTop: number,
  viewportHeight: number | null,
): WrappedRows {
  const panes = useRef<HTMLDivElement[]>([]);
  const [columns, setColumns] = useState(FALLBACK_COLUMNS);
  const [width, setWidth] = useState(0);
  const [measured, setMeasured] = useState<Measured>({ items, columns, heights: NONE });
  const heights =
    measured.items === items && measured.columns === columns ? measured.heights : NONE;

  const estimates = useMemo(
    () => (enabled ? estimateHeights(items, rows, columns, rowHeight, TAB_SIZE) : null),
    [enabled, items, rows, columns, rowHeight],
  );
  const geometry = useMemo(
    () => (estimates === null ? null : buildGeometry(estimates, heights, rowHeight)),
    [estimates, heights, rowHeight],
  );

  const observer = useRef<ResizeObserver | null>(null);
  const attachPane = useCallback((element: HTMLDivElement | null) => {
    if (element === null) return;
    panes.current.push(element);
    if (typeof ResizeObserver !== 'undefined') {
      // A narrower pane wraps differently: render again and measure.
      observer.current ??= new ResizeObserver((entries) => {
        for (const entry of entries) setWidth(entry.contentRect.width);
      });
      observer.current.observe(element);
    }
    return () => {
      panes.current = panes.current.filter((pane) => pane !== element);
      observer.current?.unobserve(element);
    };
  }, []);

  useLayoutEffect(() => {
    if (geometry === null || estimates === null) return;
    const all = panes.current;
    const first = all[0];
    if (first === undefined) return;
    const fitted = columnsOf(first);
    if (fitted !== null && fitted !== columns) {
      setColumns(fitted);
      return;
    }
    const next = measureRows(all, heights, items.length, rowHeight);
    if (next === null) return;
    // The line under the top of the view keeps its place when rows above it change.
    const index = geometry.indexAt(first.scrollTop);
    const delta =
      buildGeometry(estimates, next, rowHeight).offsetOf(index) - geometry.offsetOf(index);
    setMeasured({ items, columns, heights: next });
    if (delta !== 0 && first.scrollTop > 0) shiftPanes(all, delta);
  }, [geometry, estimates, heights, items, columns, rowHeight, scrollTop, viewportHeight, width]);

  return { geometry, attachPane };
}
