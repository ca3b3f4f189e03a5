// Text tools: the three-way merge of three 50,000-line texts (1 % of the
// lines changed on each side) against `git merge-file -p` on the same files,
// and a 10 MB patch of 200 files read to its file list and to the first
// file's rows. Run with `npx tsx bench/view/textTools.bench.ts`.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { mergedText, threeWayMerge } from '../../view/text/merge/threeWayMerge';
import { readPatch } from '../../view/text/patch/readPatch';
import { fileNode } from '../../view/text/patch/patchOutline';
import { rounds, sized } from '../benchSize';

function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1]!;
}

function time(run: () => unknown): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

const dir = mkdtempSync(join(tmpdir(), 'kv-bench-tools-'));
try {
  // Three-way merge. Each side changes its own 1 % of the lines, never next to
  // the other side's (git treats adjacent changes as a conflict), so the merge is clean.
  const rnd = random(7);
  const base: string[] = [];
  const left: string[] = [];
  const right: string[] = [];
  for (let i = 0; i < sized(50000); i++) {
    const line = `  value_${i} = compute(${Math.floor(rnd() * 1e9).toString(36)}, ${i % 97}); // step`;
    base.push(line);
    const roll = rnd();
    left.push(i % 4 === 0 && roll < 0.04 ? `${line} /* left */` : line);
    right.push(i % 4 === 2 && roll < 0.04 ? `${line} /* right */` : line);
  }
  const texts = {
    base: `${base.join('\n')}\n`,
    left: `${left.join('\n')}\n`,
    right: `${right.join('\n')}\n`,
  };
  for (const [name, text] of Object.entries(texts)) writeFileSync(join(dir, name), text);

  const gitRun = () => {
    try {
      return execFileSync('git', ['merge-file', '-p', 'left', 'base', 'right'], {
        cwd: dir,
        maxBuffer: 1 << 28,
        encoding: 'utf8',
      });
    } catch {
      throw new Error('git merge-file found conflicts in a merge built to be clean');
    }
  };
  const expected = gitRun();
  let ours = '';
  const oursRun = () => {
    ours = mergedText(threeWayMerge(texts.base, texts.left, texts.right), new Map());
  };
  oursRun();
  if (ours !== expected) throw new Error('the merge differs from git merge-file');
  const oursTimes: number[] = [];
  const gitTimes: number[] = [];
  for (let round = 0; round < rounds(11); round++) {
    oursTimes.push(time(oursRun));
    gitTimes.push(time(gitRun));
  }
  const [m, g] = [median(oursTimes), median(gitTimes)];
  console.log(
    `three-way merge, 3 × 50,000 lines, 1 % changed per side: ${m.toFixed(1)} ms vs git merge-file -p ${g.toFixed(1)} ms (process included) — ratio ${(m / g).toFixed(2)} (goal ≤ 2)`,
  );

  // A 10 MB patch of 200 files.
  const prnd = random(11);
  const parts: string[] = [];
  let size = 0;
  const files = sized(200, 2);
  for (let f = 0; size < 10 * 1024 * 1024 || f < files; f++) {
    if (f >= files) break;
    const lines: string[] = [
      `diff --git a/src/file${f}.ts b/src/file${f}.ts`,
      `--- a/src/file${f}.ts`,
      `+++ b/src/file${f}.ts`,
    ];
    let at = 1;
    for (let h = 0; h < 17; h++) {
      const body: string[] = [];
      let oldCount = 0;
      let newCount = 0;
      for (let i = 0; i < 40; i++) {
        const text = `value_${f}_${h}_${i} = compute(${Math.floor(prnd() * 1e9).toString(36)}, ${i}); // a line of source code`;
        const roll = prnd();
        if (roll < 0.2) {
          body.push(`-${text}`, `+${text} changed`);
          oldCount++;
          newCount++;
        } else if (roll < 0.25) {
          body.push(`+${text}`);
          newCount++;
        } else {
          body.push(` ${text}`);
          oldCount++;
          newCount++;
        }
      }
      lines.push(`@@ -${at},${oldCount} +${at},${newCount} @@`, ...body);
      at += oldCount + 20;
    }
    const part = lines.join('\n') + '\n';
    parts.push(part);
    size += part.length;
  }
  const patch = parts.join('');
  const listTimes: number[] = [];
  const rowsTimes: number[] = [];
  const outlineTimes: number[] = [];
  for (let round = 0; round < rounds(7); round++) {
    let parsed = readPatch(patch);
    listTimes.push(time(() => (parsed = readPatch(patch))));
    rowsTimes.push(time(() => parsed.files[0]!.diff.lines.length));
    outlineTimes.push(time(() => parsed.files.map(fileNode)));
  }
  const list = median(listTimes);
  const first = median(rowsTimes);
  // The peer reads the same patch to its per-file counts.
  writeFileSync(join(dir, 'big.patch'), patch);
  const numstatTimes: number[] = [];
  for (let round = 0; round < rounds(7); round++) {
    numstatTimes.push(
      time(() =>
        execFileSync('git', ['apply', '--numstat', 'big.patch'], { cwd: dir, maxBuffer: 1 << 24 }),
      ),
    );
  }
  const numstat = median(numstatTimes);
  console.log(
    `patch of ${(patch.length / 1048576).toFixed(1)} MB, ${parts.length} files: file list in ${list.toFixed(1)} ms, first file's rows ${first.toFixed(1)} ms later (${(list + first).toFixed(1)} ms in all) vs git apply --numstat ${numstat.toFixed(1)} ms (process included) — ratio ${((list + first) / numstat).toFixed(2)}; the whole outline ${median(outlineTimes).toFixed(1)} ms more, built in slices after the first paint`,
  );
} finally {
  rmSync(dir, { recursive: true, force: true });
}
