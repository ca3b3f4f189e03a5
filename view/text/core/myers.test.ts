import { describe, expect, it } from 'vitest';
import { myersDiff, type EditRun } from './myers';

// The textbook loop from the paper, with the whole V array kept per step. It
// is slow and simple on purpose: the optimised search must give the very same
// edit script, step for step.
function textbookScript(a: number[], b: number[]): string {
  const n = a.length;
  const m = b.length;
  const max = n + m;
  const off = max + 1;
  const v = new Array<number>(2 * max + 3).fill(0);
  const trace: number[][] = [];
  for (let d = 0; d <= max; d++) {
    trace.push(v.slice());
    for (let k = -d; k <= d; k += 2) {
      const fromInsert = k === -d || (k !== d && v[off + k - 1]! < v[off + k + 1]!);
      let x = fromInsert ? v[off + k + 1]! : v[off + k - 1]! + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x++;
        y++;
      }
      v[off + k] = x;
      if (x >= n && y >= m) return backtrack(trace, d, n, m, off);
    }
  }
  throw new Error('unreachable');
}

function backtrack(trace: number[][], editLength: number, n: number, m: number, off: number) {
  let x = n;
  let y = m;
  const steps: string[] = [];
  for (let d = editLength; d > 0; d--) {
    const v = trace[d]!;
    const k = x - y;
    const fromInsert = k === -d || (k !== d && v[off + k - 1]! < v[off + k + 1]!);
    const pk = fromInsert ? k + 1 : k - 1;
    const px = v[off + pk]!;
    const start = fromInsert ? px : px + 1;
    for (; x > start; x--) steps.push('=');
    steps.push(fromInsert ? '+' : '-');
    x = px;
    y = px - pk;
  }
  for (; x > 0; x--) steps.push('=');
  return steps.reverse().join('');
}

function scriptOf(runs: readonly EditRun[]): string {
  const symbol = { equal: '=', delete: '-', insert: '+' } as const;
  return runs.map((run) => symbol[run.op].repeat(run.length)).join('');
}

function lcsLength(a: number[], b: number[]): number {
  const table = Array.from({ length: a.length + 1 }, () => new Array<number>(b.length + 1).fill(0));
  for (let i = 1; i <= a.length; i++) {
    for (let j = 1; j <= b.length; j++) {
      table[i]![j] =
        a[i - 1] === b[j - 1]
          ? table[i - 1]![j - 1]! + 1
          : Math.max(table[i - 1]![j]!, table[i]![j - 1]!);
    }
  }
  return table[a.length]![b.length]!;
}

function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

function randomPair(rnd: () => number): [number[], number[]] {
  const alphabet = 1 + Math.floor(rnd() * 5);
  const long = rnd() < 0.25;
  const make = (max: number) =>
    Array.from({ length: Math.floor(rnd() * max) }, () => Math.floor(rnd() * alphabet));
  const a = make(long ? 24 : 10);
  const b = make(rnd() < 0.3 ? 3 : 10);
  return rnd() < 0.5 ? [a, b] : [b, a];
}

function done(a: number[], b: number[]) {
  const outcome = myersDiff(a, b);
  if (outcome.kind !== 'done') throw new Error(outcome.kind);
  return outcome;
}

describe('myersDiff', () => {
  it('gives the same edit script as the textbook greedy search', () => {
    const rnd = random(11);
    for (let t = 0; t < 4000; t++) {
      const [a, b] = randomPair(rnd);
      expect(scriptOf(done(a, b).runs), `${a} | ${b}`).toBe(textbookScript(a, b));
    }
  });

  it('matches the textbook search on longer sequences with scattered and block edits', () => {
    const rnd = random(77);
    for (let t = 0; t < 60; t++) {
      const a = Array.from({ length: 150 + Math.floor(rnd() * 150) }, () => Math.floor(rnd() * 30));
      const b: number[] = [];
      for (let i = 0; i < a.length; i++) {
        const roll = rnd();
        if (roll < 0.05) continue;
        if (roll < 0.1) b.push(Math.floor(rnd() * 30));
        else if (roll < 0.12)
          b.push(...Array.from({ length: 80 }, () => 30 + Math.floor(rnd() * 5)));
        b.push(a[i]!);
      }
      expect(scriptOf(done(a, b).runs)).toBe(textbookScript(a, b));
    }
  });

  it('finds a minimal edit script whose runs replay the two sequences', () => {
    const rnd = random(5);
    for (let t = 0; t < 2000; t++) {
      const [a, b] = randomPair(rnd);
      const outcome = done(a, b);
      expect(outcome.editLength).toBe(a.length + b.length - 2 * lcsLength(a, b));
      const left: number[] = [];
      const right: number[] = [];
      for (const run of outcome.runs) {
        for (let i = 0; i < run.length; i++) {
          if (run.op !== 'insert') left.push(a[run.leftStart + i]!);
          if (run.op !== 'delete') right.push(b[run.rightStart + i]!);
          if (run.op === 'equal') expect(a[run.leftStart + i]).toBe(b[run.rightStart + i]);
        }
      }
      expect(left).toEqual(a);
      expect(right).toEqual(b);
    }
  });

  it('puts deletions before insertions when the sequences share nothing', () => {
    expect(scriptOf(done([1, 2, 3], [4, 5]).runs)).toBe('---++');
    expect(scriptOf(done([7, 1, 2], [7, 4]).runs)).toBe('=--+');
  });

  it('stops at the edit-length limit and at the deadline', () => {
    expect(myersDiff([1, 2, 3], [4, 5, 6], { maxEditLength: 5 }).kind).toBe('editLimit');
    expect(myersDiff([1, 2, 3, 1], [3, 2, 1, 2], { maxEditLength: 1 }).kind).toBe('editLimit');
    let clock = 0;
    const outcome = myersDiff([1, 2, 3, 1], [3, 2, 1, 2], { deadline: 2, now: () => clock++ });
    expect(outcome.kind).toBe('deadline');
  });

  it('keeps the same script when frontiers are thinned to checkpoints', () => {
    const rnd = random(3);
    for (let t = 0; t < 200; t++) {
      const a = Array.from({ length: Math.floor(rnd() * 120) }, () => Math.floor(rnd() * 6));
      const b = Array.from({ length: Math.floor(rnd() * 120) }, () => Math.floor(rnd() * 6));
      const thinned = myersDiff(a, b, { traceBudget: 16 });
      expect(thinned).toEqual(done(a, b));
    }
  });
});
