import { describe, expect, it } from 'vitest';
import { equalRows, rowsOf } from './diffRowFixtures';
import { buildDisplayLayout } from './displayItems';
import {
  diffMapBars,
  diffMapValueText,
  diffMapViewRect,
  scrollTopForFraction,
} from './diffMapGeometry';
import { computeHunks } from './hunks';

function itemsOf(entries: string[]) {
  const rows = rowsOf(...entries);
  const layout = buildDisplayLayout({
    rows,
    unifiedRows: null,
    hunks: computeHunks(rows),
    blocks: [],
    expanded: new Set(),
    changesOnly: false,
  });
  return { rows, items: layout.items };
}

describe('diffMapBars', () => {
  it('draws one bar per run of a colour at index / count of the height', () => {
    const { rows, items } = itemsOf(['=a', '=b', '+c', '-d', '~e|f', '=g']);
    expect(diffMapBars(items, rows, 600)).toEqual([
      { category: 'muted', y: 0, height: 200 },
      { category: 'added', y: 200, height: 100 },
      { category: 'removed', y: 300, height: 100 },
      { category: 'modified', y: 400, height: 100 },
      { category: 'muted', y: 500, height: 100 },
    ]);
  });

  it('keeps a single changed item among many at least one pixel high', () => {
    const { rows, items } = itemsOf([...equalRows(5000), '+x', ...equalRows(4999)]);
    const bar = diffMapBars(items, rows, 600).find((b) => b.category === 'added')!;
    expect(bar.y).toBeCloseTo(300);
    expect(bar.height).toBe(1);
  });
});

describe('diffMapViewRect and value text', () => {
  it('outlines the visible part, at least 6 pixels high', () => {
    expect(diffMapViewRect({ scrollTop: 500, clientHeight: 500, scrollHeight: 2000 }, 600)).toEqual(
      { y: 150, height: 150 },
    );
    const tiny = diffMapViewRect({ scrollTop: 0, clientHeight: 100, scrollHeight: 1_000_000 }, 600);
    expect(tiny.height).toBe(6);
    const end = diffMapViewRect(
      { scrollTop: 999_900, clientHeight: 100, scrollHeight: 1_000_000 },
      600,
    );
    expect(end.y + end.height).toBeLessThanOrEqual(600);
  });

  it('reports the scroll and visible percentages', () => {
    expect(diffMapValueText({ scrollTop: 750, clientHeight: 500, scrollHeight: 2000 })).toBe(
      '位置 50%、表示範囲 25%',
    );
    expect(diffMapValueText({ scrollTop: 0, clientHeight: 500, scrollHeight: 300 })).toBe(
      '位置 0%、表示範囲 100%',
    );
  });

  it('turns a click fraction into a position in the scroll range', () => {
    const metrics = { scrollTop: 0, clientHeight: 500, scrollHeight: 2500 };
    expect(scrollTopForFraction(0.5, metrics)).toBe(1000);
    expect(scrollTopForFraction(1.5, metrics)).toBe(2000);
  });
});
