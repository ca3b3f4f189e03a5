// Three-way merge benchmark: the view's merge against `git merge-file -p` on
// the same files, measured in the same run (20,000 lines with 5 % and 30 % of
// the lines edited on each side, 100,000 lines with 5 %). The git figure is
// the whole process, start-up included, as a user of either would wait for.
// Run with `npx tsx bench/view/threeWayMerge.bench.ts`.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { mergedText, threeWayMerge } from '../../view/text/merge/threeWayMerge';

function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

/** A base of `count` lines and two sides that each edit about `share` of them, apart from each other. */
function mergeTriple(count: number, share: number, seed: number): [string, string, string] {
  const rnd = random(seed);
  const base: string[] = [];
  const left: string[] = [];
  const right: string[] = [];
  for (let i = 0; i < count; i++) {
    const line = `  value_${i} = compute(${Math.floor(rnd() * 1e9).toString(36)}, ${i % 97}); // step`;
    base.push(line);
    const roll = rnd();
    // Even lines may change on the left, odd ones on the right, so most edits merge cleanly.
    const edited = roll < share;
    left.push(edited && i % 2 === 0 ? `${line} /* left */` : line);
    right.push(edited && i % 2 === 1 ? `${line} /* right */` : line);
  }
  const join = (lines: string[]) => `${lines.join('\n')}\n`;
  return [join(base), join(left), join(right)];
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1] as number;
}

function measure(run: () => unknown, rounds: number): number {
  const times: number[] = [];
  for (let round = 0; round < rounds; round++) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  return median(times);
}

const dir = mkdtempSync(join(tmpdir(), 'kelvorin-merge-bench-'));
try {
  const cases: [string, number, number][] = [
    ['20k lines, 5 % edited', 20000, 0.05],
    ['20k lines, 30 % edited', 20000, 0.3],
    ['100k lines, 5 % edited', 100000, 0.05],
  ];
  for (const [name, count, share] of cases) {
    const [base, left, right] = mergeTriple(count, share, count + Math.round(share * 100));
    const files = ['left', 'base', 'right'].map((side) => join(dir, `${side}.txt`));
    writeFileSync(files[0]!, left);
    writeFileSync(files[1]!, base);
    writeFileSync(files[2]!, right);
    const git = () =>
      execFileSync('git', ['merge-file', '-p', ...files], {
        maxBuffer: 1 << 30,
        stdio: ['ignore', 'pipe', 'ignore'],
      });
    const ours = () => mergedText(threeWayMerge(base, left, right), new Map());
    // Warm both up once, so neither pays for a cold start of its code.
    ours();
    try {
      git();
    } catch {
      // A conflict exits non-zero; the output is still the merge.
    }
    const oursMs = measure(ours, 7);
    const gitMs = measure(() => {
      try {
        git();
      } catch {
        // as above
      }
    }, 7);
    console.log(
      `three-way merge ${name}: ${oursMs.toFixed(1)} ms, git merge-file -p ${gitMs.toFixed(1)} ms (${(oursMs / gitMs).toFixed(2)} ×)`,
    );
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
