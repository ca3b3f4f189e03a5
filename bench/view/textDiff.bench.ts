// Text diff benchmark: plain mode against the `diff` package's diffLines on the
// same texts (50,000 lines with 1 % and with half of them changed, 200,000
// lines with half changed, and inputs that are hard for a line search), then
// texts equal but for one line and one line of a million characters, moved-block
// detection against the plain run it follows, then each precision strategy on a 5,000-line pair and on Japanese prose. Run with
// `npx tsx bench/view/textDiff.bench.ts`.
import { diffLines } from 'diff';
import { detectMovedBlocks } from '../../view/text/movedBlocks';
import { diffTextPlain } from '../../view/text/plainDiff';
import { characterStrategy } from '../../view/text/precision/characterStrategy';
import { smartStrategy } from '../../view/text/precision/smartStrategy';
import type { TextPrecisionStrategy } from '../../view/text/precision/strategyTypes';
import { wordStrategy } from '../../view/text/precision/wordStrategy';
import { diffTextWithProfile } from '../../view/text/profileDiff';
import { builtInProfiles } from '../../view/text/profiles/builtInProfiles';
import { rounds as repeat, sized } from '../benchSize';

function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

/** Two texts of `count` lines where about `share` of the lines were changed. */
function linePair(count: number, share: number, seed: number): [string, string] {
  const rnd = random(seed);
  const left: string[] = [];
  const right: string[] = [];
  for (let i = 0; i < count; i++) {
    const line = `  value_${i} = compute(${Math.floor(rnd() * 1e9).toString(36)}, ${i % 97}); // step`;
    left.push(line);
    right.push(rnd() < share ? `${line.slice(0, 20)} /* changed */ ${line.slice(20)}` : line);
  }
  // Decoded from bytes as a file or a worker message delivers them: one flat string each.
  const decode = (lines: string[]) =>
    new TextDecoder().decode(new TextEncoder().encode(`${lines.join('\n')}\n`));
  return [decode(left), decode(right)];
}

const JAPANESE_WORDS = [
  '今日は',
  '晴れ',
  'でした',
  '私たちは',
  '公園で',
  'サッカーを',
  'しました',
  '午後には',
  '雨が',
  '降り始め',
  'コンピューター',
  'の',
  '設定を',
  '確認して',
  'ください',
  '東京',
  '大阪',
  'プログラム',
  'を',
  '変更',
];

/** Japanese prose: `count` lines of sentences, about `share` of them reworded. */
function japanesePair(count: number, share: number, seed: number): [string, string] {
  const rnd = random(seed);
  const sentence = () => {
    const words = Array.from(
      { length: 6 + Math.floor(rnd() * 10) },
      () => JAPANESE_WORDS[Math.floor(rnd() * JAPANESE_WORDS.length)],
    );
    return `${words.join('')}。`;
  };
  const left: string[] = [];
  const right: string[] = [];
  for (let i = 0; i < count; i++) {
    const line = `${sentence()}${sentence()}`;
    left.push(line);
    right.push(rnd() < share ? `${sentence()}${line.slice(line.length >> 1)}` : line);
  }
  return [`${left.join('\n')}\n`, `${right.join('\n')}\n`];
}

/**
 * Median wall time in seconds of the calls of each side, measured in
 * interleaved rounds so that both sides meet the same machine load; the
 * collections each side's garbage causes fall into its own runs.
 */
function medians(rounds: number, sides: readonly (() => unknown)[]): number[] {
  const times = sides.map(() => [] as number[]);
  for (let round = 0; round < rounds; round++) {
    sides.forEach((work, index) => {
      const start = performance.now();
      work();
      (times[index] as number[]).push(performance.now() - start);
    });
  }
  return times.map((list) => {
    list.sort((a, b) => a - b);
    return (list[list.length >> 1] as number) / 1000;
  });
}

/** Removed and added line counts of both sides; two minimal diffs must agree. */
function sameCounts(a: string, b: string): string {
  const { stats } = diffTextPlain(a, b, false);
  let peerRemoved = 0;
  let peerAdded = 0;
  for (const part of diffLines(a, b)) {
    if (part.removed) peerRemoved += part.count ?? 0;
    if (part.added) peerAdded += part.count ?? 0;
  }
  const oursRemoved = stats.removed + stats.modified;
  const oursAdded = stats.added + stats.modified;
  return oursRemoved === peerRemoved && oursAdded === peerAdded
    ? `both remove ${peerRemoved} and add ${peerAdded} lines`
    : `MISMATCH ours -${oursRemoved} +${oursAdded}, peer -${peerRemoved} +${peerAdded}`;
}

const lines = (values: readonly string[]) => `${values.join('\n')}\n`;

/** `count` distinct lines against the same lines shuffled. */
function shuffledPair(count: number, seed: number): [string, string] {
  const rnd = random(seed);
  const left = Array.from({ length: count }, (_, i) => `item ${i}: ${(i * 7919) % 104729}`);
  const right = [...left];
  for (let i = count - 1; i > 0; i--) {
    const j = Math.floor(rnd() * (i + 1));
    [right[i], right[j]] = [right[j] as string, right[i] as string];
  }
  return [lines(left), lines(right)];
}

/** Blocks of one repeated line (blank lines, closing braces) with a few lines flipped. */
function repeatsPair(count: number, seed: number): [string, string] {
  const rnd = random(seed);
  const left: string[] = [];
  const right: string[] = [];
  for (let i = 0; i < count; i++) {
    const line = Math.floor(i / 1000) % 2 === 0 ? '}' : '';
    left.push(line);
    right.push(rnd() < 0.02 ? (line === '' ? '}' : '') : line);
  }
  return [lines(left), lines(right)];
}

/** Lines drawn from two distinct lines, spread differently on each side. */
function twoLinePair(count: number, seed: number): [string, string] {
  const rnd = random(seed);
  const left = Array.from({ length: count }, () => (rnd() < 0.9 ? 'a' : 'b'));
  const right = Array.from({ length: count }, () => (rnd() < 0.1 ? 'a' : 'b'));
  return [lines(left), lines(right)];
}

/** `count` identical lines with one line changed in the middle. */
function oneChangePair(count: number): [string, string] {
  const left = Array.from(
    { length: count },
    (_, i) => `  value_${i} = compute(${(i * 7919) % 10007});`,
  );
  const right = [...left];
  right[count >> 1] = '  value = changed();';
  return [lines(left), lines(right)];
}

/** One line of `length` characters against the same line with one character changed. */
function longLinePair(length: number): [string, string] {
  const chars = Array.from({ length }, (_, i) => String.fromCharCode(97 + ((i * 7) % 26)));
  const left = chars.join('');
  return [left, `${left.slice(0, length >> 1)}X${left.slice((length >> 1) + 1)}`];
}

/** Like `linePair`, with a few blocks of 20 lines moved elsewhere besides. */
function movedPair(count: number, share: number, seed: number): [string, string] {
  const [left, right] = linePair(count, share, seed);
  const rightLines = right.split('\n');
  rightLines.pop();
  const rnd = random(seed + 1);
  for (let k = 0; k < Math.max(1, Math.floor(count / 2000)); k++) {
    const from = Math.floor(rnd() * (rightLines.length - 20));
    const block = rightLines.splice(from, 20);
    rightLines.splice(Math.floor(rnd() * rightLines.length), 0, ...block);
  }
  return [left, lines(rightLines)];
}

const plainCases: [name: string, pair: [string, string], rounds: number][] = [
  ['plain 20k identical but one line', oneChangePair(sized(20000)), repeat(31)],
  ['plain one line of 1M characters', longLinePair(sized(1000000)), repeat(31)],
  ['plain 50k, 1 % changed', linePair(sized(50000), 0.01, 42), repeat(21)],
  ['plain 50k, half changed', linePair(sized(50000), 0.5, 43), repeat(11)],
  ['plain 200k, half changed', linePair(sized(200000), 0.5, 44), repeat(5)],
  ['plain 5k shuffled lines', shuffledPair(sized(5000), 45), repeat(5)],
  ['plain 50k runs of repeats', repeatsPair(sized(50000), 46), repeat(5)],
  ['plain 10k from two lines', twoLinePair(sized(10000), 47), repeat(3)],
];
for (const [name, [left, right], rounds] of plainCases) {
  // Warm both sides up before measuring.
  diffTextPlain(left, right, false);
  diffLines(left, right);
  const [ours, peer] = medians(rounds, [
    () => diffTextPlain(left, right, false),
    () => diffLines(left, right),
  ]) as [number, number];
  console.log(
    `${name}: ours ${ours.toFixed(4)} s, peer ${peer.toFixed(4)} s, ratio ${(ours / peer).toFixed(2)}, speed-up ${(peer / ours).toFixed(1)}; ${sameCounts(left, right)}`,
  );
}

// Moved-block detection runs after the line diff; its peer is the plain run
// alone, and the goal is to add at most 15 % to it. The step is timed on its
// own, over the plain run's rows (its keys interned here as the diff interns
// them), in rounds interleaved with the plain run: the difference of two whole
// runs is mostly the collector's pauses, as long as the detection itself.
const moveCases: [name: string, pair: [string, string], rounds: number][] = [
  ['moves 50k, half changed', movedPair(sized(50000), 0.5, 53), repeat(31)],
  ['moves 200k, 10 % changed', movedPair(sized(200000), 0.1, 54), repeat(11)],
];
for (const [name, [left, right], rounds] of moveCases) {
  const { lines: rows } = diffTextPlain(left, right, false);
  const ids = new Map<string, number>();
  const idOf = (line: string) => {
    let id = ids.get(line);
    if (id === undefined) ids.set(line, (id = ids.size));
    return id;
  };
  const keys = (text: string) => Int32Array.from(text.split('\n'), idOf);
  const [leftKeys, rightKeys] = [keys(left), keys(right)];
  const detect = () =>
    detectMovedBlocks(
      rows,
      (n) => leftKeys[n - 1] as number,
      (n) => rightKeys[n - 1] as number,
    );
  for (let warm = 0; warm < 3; warm++) {
    diffTextPlain(left, right, false, { detectMoves: true });
    detect();
  }
  const [plain, detection, whole] = medians(rounds, [
    () => diffTextPlain(left, right, false),
    detect,
    () => diffTextPlain(left, right, false, { detectMoves: true }),
  ]) as [number, number, number];
  const found = detect().length;
  console.log(
    `${name}: plain ${plain.toFixed(3)} s, detection ${detection.toFixed(4)} s, adds ${((detection / plain) * 100).toFixed(1)} % (the whole run with it ${whole.toFixed(3)} s); ${found} moved blocks`,
  );
}

// The precision strategies have no peer here: their figures are absolute.
const fixtures: [string, [string, string]][] = [
  ['5000 lines', linePair(sized(5000), 0.01, 7)],
  ['Japanese prose', japanesePair(sized(600, 20), 0.02, 11)],
];
const strategies: TextPrecisionStrategy[] = [smartStrategy, wordStrategy, characterStrategy];
for (const [name, [a, b]] of fixtures) {
  for (const strategy of strategies) {
    const profile = builtInProfiles().find((p) => p.settings.precision === strategy.id);
    try {
      strategy.compare(a, b);
    } catch (error) {
      console.log(`${strategy.id} on ${name}: ${(error as Error).message}`);
      continue;
    }
    const [alone, run] = medians(repeat(5), [
      () => strategy.compare(a, b),
      () => diffTextWithProfile(a, b, profile),
    ]) as [number, number];
    const changes = strategy.compare(a, b).length;
    console.log(
      `${strategy.id} on ${name}: strategy ${alone.toFixed(3)} s, profile run ${run.toFixed(3)} s, ${changes} changes`,
    );
  }
}
