import { describe, expect, it } from 'vitest';
import { matchingPairs, sparseLcs } from './sparseLcs';

function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

function lcsLength(a: Int32Array, b: Int32Array): number {
  let previous = new Array<number>(b.length + 1).fill(0);
  for (let i = 1; i <= a.length; i++) {
    const row = new Array<number>(b.length + 1).fill(0);
    for (let j = 1; j <= b.length; j++) {
      row[j] = a[i - 1] === b[j - 1] ? previous[j - 1]! + 1 : Math.max(previous[j]!, row[j - 1]!);
    }
    previous = row;
  }
  return previous[b.length]!;
}

describe('sparseLcs', () => {
  it('finds a longest common subsequence of equal, increasing pairs', () => {
    const rnd = random(13);
    for (let t = 0; t < 3000; t++) {
      const alphabet = 1 + Math.floor(rnd() * 6);
      const make = () =>
        Int32Array.from({ length: Math.floor(rnd() * 15) }, () => Math.floor(rnd() * alphabet));
      const [a, b] = [make(), make()];
      const { left, right } = sparseLcs(a, b, alphabet);
      const where = `${Array.from(a)} | ${Array.from(b)}`;
      expect(left.length, where).toBe(lcsLength(a, b));
      for (let k = 0; k < left.length; k++) {
        expect(a[left[k]!], where).toBe(b[right[k]!]);
        if (k > 0) expect(left[k]! > left[k - 1]! && right[k]! > right[k - 1]!, where).toBe(true);
      }
    }
  });

  it('counts the pairs of equal elements', () => {
    expect(matchingPairs(Int32Array.of(0, 0, 1), Int32Array.of(0, 1, 1, 2), 3)).toBe(4);
  });
});
