import { describe, expect, it } from 'vitest';
import type { InlineRange } from '../textDiffTypes';
import { charDiffRanges, myersEditFlags } from './charDiff';

function lcsLength(a: readonly number[], b: readonly number[]): number {
  const table = Array.from({ length: a.length + 1 }, () => new Array<number>(b.length + 1).fill(0));
  for (let i = 1; i <= a.length; i += 1) {
    for (let j = 1; j <= b.length; j += 1) {
      table[i]![j] =
        a[i - 1] === b[j - 1]
          ? table[i - 1]![j - 1]! + 1
          : Math.max(table[i - 1]![j]!, table[i]![j - 1]!);
    }
  }
  return table[a.length]![b.length]!;
}

function unmarked(text: string, ranges: readonly InlineRange[]): string {
  let out = '';
  let at = 0;
  for (const [s, e] of ranges) {
    out += text.slice(at, s);
    at = e;
  }
  return out + text.slice(at);
}

describe('charDiffRanges', () => {
  it.each([
    ['abc', 'abc', [], []],
    ['abc', 'abXc', [], [[2, 3]]],
    ['color', 'colour', [], [[4, 5]]],
    ['foo(a, b)', 'foo(b)', [[4, 7]], []],
    ['', 'new', [], [[0, 3]]],
  ])('marks %j against %j', (left, right, l, r) => {
    expect(charDiffRanges(left, right)).toEqual({ left: l, right: r });
  });

  it('never splits a surrogate pair', () => {
    const result = charDiffRanges('a😀b', 'a😃b');
    expect(result).toEqual({ left: [[1, 3]], right: [[1, 3]] });
  });

  it('marks the whole differing middle when the lines are too far apart', () => {
    expect(charDiffRanges('xabcdy', 'xdcbay', 2)).toEqual({ left: [[1, 5]], right: [[1, 5]] });
  });

  it('keeps a longest common subsequence unmarked on random pairs', () => {
    let seed = 42;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const text = () =>
      Array.from({ length: Math.floor(next() * 12) }, () => 'abc'[Math.floor(next() * 3)]).join('');
    for (let round = 0; round < 300; round += 1) {
      const left = text();
      const right = text();
      const result = charDiffRanges(left, right);
      const keptLeft = unmarked(left, result.left);
      expect(keptLeft).toBe(unmarked(right, result.right));
      expect(keptLeft.length).toBe(
        lcsLength(
          [...left].map((c) => c.charCodeAt(0)),
          [...right].map((c) => c.charCodeAt(0)),
        ),
      );
    }
  });
});

describe('myersEditFlags', () => {
  it('gives up beyond the edit limit', () => {
    expect(myersEditFlags([1, 2, 3], [4, 5, 6], 5)).toBeNull();
    expect(myersEditFlags([1, 2, 3], [4, 5, 6], 6)).not.toBeNull();
  });
});
