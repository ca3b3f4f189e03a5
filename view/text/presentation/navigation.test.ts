import { describe, expect, it } from 'vitest';
import {
  activeHunkForScroll,
  canStep,
  hunkNearestFraction,
  jumpScrollTop,
  navigationCounterText,
  stepHunkIndex,
} from './navigation';

describe('stepping between hunks', () => {
  it('moves by one and stops at both ends', () => {
    expect(stepHunkIndex(0, 3, 'next')).toBe(1);
    expect(stepHunkIndex(2, 3, 'next')).toBe(2);
    expect(stepHunkIndex(0, 3, 'previous')).toBe(0);
    expect(stepHunkIndex(0, 0, 'next')).toBe(0);
  });

  it('disables the step that would leave the list', () => {
    expect([canStep(0, 3, 'previous'), canStep(0, 3, 'next')]).toEqual([false, true]);
    expect([canStep(2, 3, 'previous'), canStep(2, 3, 'next')]).toEqual([true, false]);
    expect([canStep(0, 0, 'previous'), canStep(0, 0, 'next')]).toEqual([false, false]);
    expect([canStep(0, 1, 'previous'), canStep(0, 1, 'next')]).toEqual([false, false]);
  });

  it('reads the counter as position, total and unit, or no difference', () => {
    expect(navigationCounterText(0, 0)).toBe('差分なし');
    expect(navigationCounterText(1, 4)).toBe('2 / 4 差分');
  });
});

describe('scroll positions', () => {
  it('places a jumped-to row 100 pixels below the top, never above 0', () => {
    expect(jumpScrollTop(10, 28)).toBe(180);
    expect(jumpScrollTop(2, 28)).toBe(0);
  });

  it('tracks the last hunk starting at or above the row below the top', () => {
    const firsts = [0, 10, 20];
    expect(activeHunkForScroll(firsts, 0, 28)).toBe(0);
    expect(activeHunkForScroll(firsts, 8 * 28, 28)).toBe(0);
    expect(activeHunkForScroll(firsts, 9 * 28, 28)).toBe(1);
    expect(activeHunkForScroll(firsts, 9 * 28 - 1, 28)).toBe(0);
    expect(activeHunkForScroll(firsts, 10000, 28)).toBe(2);
    expect(activeHunkForScroll([], 500, 28)).toBe(0);
  });

  it('picks the hunk nearest a fraction of the items', () => {
    expect(hunkNearestFraction([0, 50, 90], 0.6, 100)).toBe(1);
    expect(hunkNearestFraction([0, 50, 90], 0.8, 100)).toBe(2);
    expect(hunkNearestFraction([0, 50, 90], -1, 100)).toBe(0);
  });
});
