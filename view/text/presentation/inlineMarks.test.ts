import { describe, expect, it } from 'vitest';
import { rowsOf } from './diffRowFixtures';
import { inlineRangesFor } from './inlineMarks';

describe('inlineRangesFor', () => {
  const [modified, added] = rowsOf('~let a = 1|let a = 2', '+new');

  it('compares a modified row character by character when it has no ranges', () => {
    expect(inlineRangesFor(modified!, 'left', true)).toEqual([[8, 9]]);
    expect(inlineRangesFor(modified!, 'right', true)).toEqual([[8, 9]]);
  });

  it('uses the ranges the engine gave, even on a row of another type', () => {
    const row = { ...added!, inlineRanges: { left: [], right: [[0, 2] as const] } };
    expect(inlineRangesFor(row, 'right', true)).toEqual([[0, 2]]);
  });

  it('marks nothing when inline highlighting is off or the row is one-sided', () => {
    expect(inlineRangesFor(modified!, 'left', false)).toEqual([]);
    expect(inlineRangesFor(added!, 'right', true)).toEqual([]);
  });
});
