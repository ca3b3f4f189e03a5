import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { diffTextPlain } from './plainDiff';

// GNU diff --minimal as the reference for how many lines a minimal line diff
// removes and adds, on the inputs that take the shortcuts: lines found on one
// side only, reordered distinct lines, long runs of one repeated line, lines
// drawn from two distinct ones.

const dir = mkdtempSync(join(tmpdir(), 'kelvorin-plain-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function gnuCounts(left: string, right: string): { removed: number; added: number } {
  writeFileSync(join(dir, 'left'), left);
  writeFileSync(join(dir, 'right'), right);
  let output = '';
  try {
    output = execFileSync('diff', ['--minimal', join(dir, 'left'), join(dir, 'right')], {
      encoding: 'utf8',
      maxBuffer: 1 << 28,
    });
  } catch (error) {
    // Exit status 1 means the files differ; its output is the diff.
    output = (error as { stdout: string }).stdout;
  }
  let removed = 0;
  let added = 0;
  for (const line of output.split('\n')) {
    if (line.startsWith('< ')) removed++;
    else if (line.startsWith('> ')) added++;
  }
  return { removed, added };
}

function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

const text = (lines: readonly string[]) => `${lines.join('\n')}\n`;

function pairs(): [string, string, string][] {
  const rnd = random(61);
  const base = Array.from({ length: 4000 }, (_, i) => `line ${i} ${Math.floor(rnd() * 1e6)}`);
  const half = base.map((line, i) => (rnd() < 0.5 ? `${line} changed ${i}` : line));
  const shuffled = [...base];
  for (let k = 0; k < 1500; k++) {
    const i = Math.floor(rnd() * shuffled.length);
    const j = Math.floor(rnd() * shuffled.length);
    [shuffled[i], shuffled[j]] = [shuffled[j] as string, shuffled[i] as string];
  }
  const movedAndNew = shuffled.map((line) => (rnd() < 0.1 ? `${line} new` : line));
  const repeats = Array.from({ length: 4000 }, (_, i) =>
    Math.floor(i / 300) % 2 === 0 ? '}' : '',
  );
  const flipped = repeats.map((line) => (rnd() < 0.03 ? `${line}x` : line));
  const mixed = Array.from({ length: 3000 }, () =>
    rnd() < 0.3
      ? `unique ${Math.floor(rnd() * 1e9)}`
      : (['a', 'b', 'c', ''][Math.floor(rnd() * 4)] as string),
  );
  const mixedOther = Array.from({ length: 3000 }, () =>
    rnd() < 0.3
      ? `unique ${Math.floor(rnd() * 1e9)}`
      : (['a', 'b', 'c', ''][Math.floor(rnd() * 4)] as string),
  );
  const fewLeft = Array.from({ length: 3000 }, () => (rnd() < 0.9 ? 'a' : 'b'));
  const fewRight = Array.from({ length: 3000 }, () => (rnd() < 0.1 ? 'a' : 'b'));
  return [
    ['two distinct lines spread differently', text(fewLeft), text(fewRight)],
    ['half changed', text(base), text(half)],
    ['reordered, some changed', text(base), text(movedAndNew)],
    ['runs of repeats', text(repeats), text(flipped)],
    ['few distinct lines among unique ones', text(mixed), text(mixedOther)],
  ];
}

describe('diffTextPlain against GNU diff --minimal', () => {
  it.each(pairs())('removes and adds as many lines as diff --minimal (%s)', (_, left, right) => {
    const { stats } = diffTextPlain(left, right, false);
    expect({
      removed: stats.removed + stats.modified,
      added: stats.added + stats.modified,
    }).toEqual(gnuCounts(left, right));
  });
});

/** Small texts sharing a long head and tail, so the common ends are cut off before the search. */
function trimmedPairs(count: number): [string, string][] {
  const rnd = random(83);
  const pick = () => ['a', 'b', 'c', '', 'x y'][Math.floor(rnd() * 5)] as string;
  const out: [string, string][] = [];
  for (let n = 0; n < count; n++) {
    const head = Array.from({ length: Math.floor(rnd() * 6) }, pick);
    const tail = Array.from({ length: Math.floor(rnd() * 6) }, pick);
    const mid = () => Array.from({ length: Math.floor(rnd() * 5) }, pick);
    const end = () => (rnd() < 0.2 ? '' : '\n');
    const join = (lines: string[]) => (lines.length === 0 ? '' : `${lines.join('\n')}${end()}`);
    out.push([join([...head, ...mid(), ...tail]), join([...head, ...mid(), ...tail])]);
  }
  return out;
}

describe('diffTextPlain on texts with a common head and tail', () => {
  it('removes and adds as many lines as diff --minimal, and keeps every line', () => {
    for (const [left, right] of trimmedPairs(150)) {
      const result = diffTextPlain(left, right, false);
      const { stats } = result;
      const context = JSON.stringify([left, right]);
      // GNU diff counts a last line as changed when only its final break differs; the rows do not.
      if (left.endsWith('\n') === right.endsWith('\n')) {
        const counts = {
          removed: stats.removed + stats.modified,
          added: stats.added + stats.modified,
        };
        expect(counts, context).toEqual(gnuCounts(left, right));
      }
      const leftLines = result.lines.filter((row) => row.leftContent !== null);
      const rightLines = result.lines.filter((row) => row.rightContent !== null);
      expect(
        leftLines.map((row) => row.leftLineNo),
        context,
      ).toEqual(leftLines.map((_, i) => i + 1));
      expect(
        rightLines.map((row) => row.rightLineNo),
        context,
      ).toEqual(rightLines.map((_, i) => i + 1));
      const split = (t: string) => (t === '' ? [] : t.replace(/\n$/, '').split('\n'));
      expect(
        leftLines.map((row) => row.leftContent),
        context,
      ).toEqual(split(left));
      expect(
        rightLines.map((row) => row.rightContent),
        context,
      ).toEqual(split(right));
      const lastLeft = leftLines[leftLines.length - 1];
      if (lastLeft) expect(lastLeft.leftNoNewlineAtEof, context).toBe(!left.endsWith('\n'));
      const lastRight = rightLines[rightLines.length - 1];
      if (lastRight) expect(lastRight.rightNoNewlineAtEof, context).toBe(!right.endsWith('\n'));
      expect(result.lines.filter((row) => row.leftNoNewlineAtEof).length).toBeLessThanOrEqual(1);
    }
  });
});
