import { describe, expect, it } from 'vitest';
import { bitLcs } from './bitLcs';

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

function check(a: Int32Array, b: Int32Array, valueCount: number) {
  const { left, right } = bitLcs(a, b, valueCount);
  const where = `${a.length}×${b.length}`;
  expect(left.length, where).toBe(lcsLength(a, b));
  for (let k = 0; k < left.length; k++) {
    expect(a[left[k]!], where).toBe(b[right[k]!]);
    if (k > 0) expect(left[k]! > left[k - 1]! && right[k]! > right[k - 1]!, where).toBe(true);
  }
}

describe('bitLcs', () => {
  it('finds a longest common subsequence of small sequences', () => {
    const rnd = random(17);
    for (let t = 0; t < 2000; t++) {
      const alphabet = 1 + Math.floor(rnd() * 4);
      const make = () =>
        Int32Array.from({ length: Math.floor(rnd() * 20) }, () => Math.floor(rnd() * alphabet));
      check(make(), make(), alphabet);
    }
  });

  it('stays exact across word bounds and halving on longer sequences', () => {
    const rnd = random(23);
    for (let t = 0; t < 25; t++) {
      const alphabet = 2 + Math.floor(rnd() * 3);
      const share = rnd();
      const make = (length: number, p: number) =>
        Int32Array.from({ length }, () => (rnd() < p ? 0 : 1 + Math.floor(rnd() * (alphabet - 1))));
      check(
        make(200 + Math.floor(rnd() * 700), share),
        make(31 + Math.floor(rnd() * 900), 1 - share),
        alphabet,
      );
    }
  });
});
