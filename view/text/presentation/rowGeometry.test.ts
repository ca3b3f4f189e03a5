import { describe, expect, it } from 'vitest';
import type { DiffRow } from '../textDiffTypes';
import type { DisplayItem } from './displayItems';
import {
  estimateHeights,
  geometryWindow,
  MeasuredGeometry,
  wrappedLines,
  type RowGeometry,
} from './rowGeometry';
import { OVERSCAN_ROWS, virtualWindow } from './virtualWindow';

const geometry = (heights: number[]) => new MeasuredGeometry(Float64Array.from(heights));

/** The obvious answer: walk the items until the one that holds `top`. */
function slowIndexAt(g: RowGeometry, top: number): number {
  let index = 0;
  while (index + 1 < g.count && g.offsetOf(index + 1) <= top) index += 1;
  return index;
}

describe('row geometry', () => {
  it('places items of different heights and finds the item at any position', () => {
    const g = geometry([28, 84, 28, 56, 28]);
    expect(g.total).toBe(224);
    expect([0, 1, 2, 3, 4, 5].map((i) => g.offsetOf(i))).toEqual([0, 28, 112, 140, 196, 224]);
    for (let top = -10; top <= 240; top += 7) expect(g.indexAt(top)).toBe(slowIndexAt(g, top));
    expect(geometry([]).indexAt(50)).toBe(0);
  });

  it('agrees with the fixed-height window when every row has the same height', () => {
    const count = 5000;
    const g = geometry(Array.from({ length: count }, () => 28));
    for (const [top, viewport] of [
      [0, 600],
      [28 * 1000 + 5, 600],
      [28 * 4990, 900],
    ] as const) {
      expect(geometryWindow(g, top, viewport, 160)).toEqual(
        virtualWindow(count, 28, top, viewport),
      );
    }
  });

  it('renders the tall rows in view with their margin, and spacers for the rest', () => {
    const heights = Array.from({ length: 1000 }, (_, i) => (i % 10 === 0 ? 280 : 28));
    const g = geometry(heights);
    const top = g.offsetOf(500) + 3;
    const win = geometryWindow(g, top, 600, 160);
    expect(win.start).toBe(500 - OVERSCAN_ROWS);
    expect(g.offsetOf(win.end - OVERSCAN_ROWS)).toBeGreaterThanOrEqual(top + 600 - 280);
    expect(win.topSpacerPx).toBe(g.offsetOf(win.start));
    expect(
      win.topSpacerPx + win.bottomSpacerPx + (g.offsetOf(win.end) - g.offsetOf(win.start)),
    ).toBe(g.total);
  });
});

describe('estimated heights', () => {
  it('counts the visual lines of a text at a width', () => {
    expect(wrappedLines(null, 10, 4)).toBe(1);
    expect(wrappedLines('', 10, 4)).toBe(1);
    expect(wrappedLines('x'.repeat(10), 10, 4)).toBe(1);
    expect(wrappedLines('x'.repeat(11), 10, 4)).toBe(2);
    // Wide characters take two columns, a tab goes to the next stop.
    expect(wrappedLines('日本語テキスト', 10, 4)).toBe(2);
    expect(wrappedLines('\txxxxxxx', 10, 4)).toBe(2);
  });

  it('makes a split row as tall as its taller side; folds and gaps keep one line', () => {
    const rows: DiffRow[] = [
      {
        type: 'modified',
        leftLineNo: 1,
        rightLineNo: 1,
        leftContent: 'short',
        rightContent: 'y'.repeat(25),
      },
      { type: 'added', leftLineNo: null, rightLineNo: 2, leftContent: null, rightContent: 'z' },
    ] as DiffRow[];
    const items: DisplayItem[] = [
      { kind: 'row', rowIndex: 0, unified: null },
      { kind: 'gap', skipped: 3, beforeRow: 1 },
      { kind: 'row', rowIndex: 1, unified: null },
    ];
    expect([...estimateHeights(items, rows, 10, 28, 4)]).toEqual([84, 28, 28]);
  });
});
