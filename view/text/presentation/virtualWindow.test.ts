import { describe, expect, it } from 'vitest';
import { virtualWindow } from './virtualWindow';

describe('virtualWindow', () => {
  it('renders 160 items before the viewport is measured', () => {
    expect(virtualWindow(100_000, 28, 0, null)).toEqual({
      start: 0,
      end: 160,
      topSpacerPx: 0,
      bottomSpacerPx: (100_000 - 160) * 28,
    });
  });

  it('renders the items in view and 24 on each side, with spacers for the rest', () => {
    const win = virtualWindow(100_000, 28, 1000 * 28, 280);
    expect(win.start).toBe(976);
    expect(win.end).toBe(1000 + 11 + 24);
    expect(win.topSpacerPx).toBe(976 * 28);
    expect(win.bottomSpacerPx + win.topSpacerPx + (win.end - win.start) * 28).toBe(100_000 * 28);
  });

  it('stays inside the list at both ends', () => {
    expect(virtualWindow(10, 28, 0, 280)).toMatchObject({ start: 0, end: 10, bottomSpacerPx: 0 });
    expect(virtualWindow(10, 28, 99_999, 280)).toMatchObject({ start: 10, end: 10 });
    expect(virtualWindow(0, 28, 0, null)).toMatchObject({ start: 0, end: 0 });
  });
});
