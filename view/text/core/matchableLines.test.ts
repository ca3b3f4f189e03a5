import { describe, expect, it } from 'vitest';
import { alignMatchable } from './matchableLines';
import { myersDiff, type EditRun, type MyersOutcome } from './myers';

function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

function lcsLength(a: ArrayLike<number>, b: ArrayLike<number>): number {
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

function done(outcome: MyersOutcome) {
  if (outcome.kind !== 'done') throw new Error(outcome.kind);
  return outcome;
}

/** Replays the runs and returns the problems found. */
function scriptProblems(a: Int32Array, b: Int32Array, runs: readonly EditRun[]): string[] {
  const problems: string[] = [];
  let x = 0;
  let y = 0;
  runs.forEach((run, index) => {
    if (run.leftStart !== x || run.rightStart !== y) problems.push(`run ${index} starts elsewhere`);
    for (let t = 0; t < run.length; t++) {
      if (run.op === 'equal' && a[x + t] !== b[y + t]) problems.push(`run ${index} pairs unequal`);
    }
    if (run.op !== 'insert') x += run.length;
    if (run.op !== 'delete') y += run.length;
    const next = runs[index + 1];
    if (next !== undefined && next.op === run.op)
      problems.push(`runs ${index} and ${index + 1} touch`);
    // Between two matches the deletions come first, so rows pair them.
    if (run.op === 'insert' && next?.op === 'delete') problems.push(`insertion before deletion`);
  });
  if (x !== a.length || y !== b.length) problems.push('the runs do not cover both sides');
  return problems;
}

/** Values 0..shared−1 may occur on both sides, the rest on one side only. */
function pair(rnd: () => number, shared: number, unique: number): [Int32Array, Int32Array] {
  let next = shared;
  const make = (length: number) =>
    Int32Array.from({ length }, () =>
      rnd() < unique ? next++ : Math.floor(rnd() * Math.max(1, shared)),
    );
  return [make(Math.floor(rnd() * 14)), make(Math.floor(rnd() * 14))];
}

describe('alignMatchable', () => {
  it('stays minimal when lines found on one side only are set aside', () => {
    const rnd = random(41);
    for (let t = 0; t < 3000; t++) {
      const [a, b] = pair(rnd, 1 + Math.floor(rnd() * 4), rnd() * 0.8);
      const outcome = done(alignMatchable(a, b));
      const where = `${Array.from(a)} | ${Array.from(b)}`;
      expect(outcome.editLength, where).toBe(a.length + b.length - 2 * lcsLength(a, b));
      expect(scriptProblems(a, b, outcome.runs), where).toEqual([]);
    }
  });

  it('gives the search its own script when every line can match', () => {
    const rnd = random(9);
    for (let t = 0; t < 1000; t++) {
      const [a, b] = pair(rnd, 1 + Math.floor(rnd() * 4), 0);
      expect(alignMatchable(a, b)).toEqual(myersDiff(a, b));
    }
  });

  it('puts set-aside lines in the gap of their neighbours, deletions first', () => {
    // 10, 11 and 20 can never match; 1 and 2 can.
    const outcome = done(alignMatchable(Int32Array.of(1, 10, 11, 2), Int32Array.of(1, 20, 2)));
    expect(outcome.runs.map((run) => [run.op, run.leftStart, run.rightStart, run.length])).toEqual([
      ['equal', 0, 0, 1],
      ['delete', 1, 1, 2],
      ['insert', 3, 1, 1],
      ['equal', 3, 2, 1],
    ]);
    // Set-aside lines inside what the reduced search saw as one equal run split it.
    const split = done(alignMatchable(Int32Array.of(1, 2, 3), Int32Array.of(1, 30, 2, 3)));
    expect(split.runs.map((run) => run.op)).toEqual(['equal', 'insert', 'equal']);
  });

  it('keeps the work of half-changed large sequences linear', () => {
    // Every other line changed into a new one: nothing is left to search.
    const n = 200000;
    const a = Int32Array.from({ length: n }, (_, i) => (i % 2 === 0 ? i : n + i));
    const b = Int32Array.from({ length: n }, (_, i) => (i % 2 === 0 ? i : 2 * n + i));
    const outcome = done(alignMatchable(a, b, { workBudget: 4 * n }));
    expect(outcome.editLength).toBe(n);
    expect(outcome.runs.length).toBe(3 * (n / 2));
  });

  it('stays minimal on reordered lines, where the pairs of equal lines give the script', () => {
    const rnd = random(71);
    for (let t = 0; t < 12; t++) {
      // 1500 mostly distinct lines, shuffled in part, some repeated, some new.
      const n = 1500;
      const a = Int32Array.from({ length: n }, (_, i) =>
        rnd() < 0.05 ? Math.floor(rnd() * 20) : i,
      );
      const b = Int32Array.from(a);
      for (let k = 0; k < n * (0.2 + rnd() * 0.8); k++) {
        const i = Math.floor(rnd() * n);
        const j = Math.floor(rnd() * n);
        [b[i], b[j]] = [b[j]!, b[i]!];
      }
      for (let k = 0; k < 40; k++) b[Math.floor(rnd() * n)] = n + k;
      const outcome = done(alignMatchable(a, b));
      expect(outcome.editLength).toBe(a.length + b.length - 2 * lcsLength(a, b));
      expect(scriptProblems(a, b, outcome.runs)).toEqual([]);
    }
  });

  it('counts the pairs of equal lines against the work budget', () => {
    const n = 20000;
    const a = Int32Array.from({ length: n }, (_, i) => i);
    const b = Int32Array.from({ length: n }, (_, i) => (i * 7919) % n);
    expect(alignMatchable(a, b, { workBudget: 2 * n }).kind).toBe('workBudget');
    expect(alignMatchable(a, b, { workBudget: 4 * n }).kind).toBe('done');
  });

  it('stays minimal when lines from a few distinct ones are far apart (the bit table)', () => {
    const rnd = random(83);
    for (let t = 0; t < 6; t++) {
      const n = 1500 + Math.floor(rnd() * 1000);
      const share = 0.8 + rnd() * 0.15;
      const a = Int32Array.from({ length: n }, () =>
        rnd() < share ? 0 : 1 + Math.floor(rnd() * 2),
      );
      const b = Int32Array.from({ length: n }, () => (rnd() < share ? 1 : 0));
      const outcome = done(alignMatchable(a, b));
      expect(outcome.editLength).toBe(a.length + b.length - 2 * lcsLength(a, b));
      expect(scriptProblems(a, b, outcome.runs)).toEqual([]);
      // The main thread's budget gives up instead of building the table.
      expect(alignMatchable(a, b, { workBudget: 1_000_000 }).kind).toBe('workBudget');
    }
  });
});
