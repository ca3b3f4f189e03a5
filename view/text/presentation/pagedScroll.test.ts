import { describe, expect, it } from 'vitest';
import {
  MAX_SCROLL_PX,
  physicalFromVirtual,
  physicalHeight,
  topForRow,
  virtualFromPhysical,
  visibleRows,
} from './pagedScroll';

describe('scrolling over millions of rows', () => {
  const huge = { total: 16_000_000, rowHeight: 28, viewportHeight: 560 };
  const small = { total: 100, rowHeight: 28, viewportHeight: 560 };

  it('keeps the scroll bar’s element short and maps its ends onto the result’s ends', () => {
    expect(physicalHeight(huge)).toBe(MAX_SCROLL_PX);
    expect(virtualFromPhysical(0, huge)).toBe(0);
    const bottom = virtualFromPhysical(MAX_SCROLL_PX - 560, huge);
    expect(visibleRows(bottom, huge).last).toBe(huge.total - 1);
    expect(physicalFromVirtual(bottom, huge)).toBeCloseTo(MAX_SCROLL_PX - 560);
  });

  it('is one to one for a result that fits', () => {
    expect(physicalHeight(small)).toBe(2800);
    expect(virtualFromPhysical(280, small)).toBe(280);
    expect(visibleRows(290, small)).toEqual({ first: 10, last: 30, offset: 10 });
  });

  it('puts a jumped-to row 100 pixels below the top, never above 0', () => {
    expect(topForRow(1000, huge)).toBe(28_000 - 100);
    expect(topForRow(1, huge)).toBe(0);
    expect(visibleRows(0, { ...small, total: 0 })).toEqual({ first: 0, last: -1, offset: 0 });
  });
});
