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
