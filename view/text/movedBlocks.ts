import type { DiffRow, MovedBlock } from './textDiffTypes';

// Moved blocks: after the line diff, a run of removed lines and a run of added
// lines elsewhere whose compared keys (the line keys the diff itself used:
// whitespace collapsed when it is ignored, the profile's projection in a
// profile run) are equal. Runs with a few edited lines inside still count
// when most of their lines match ("moved and changed").
//
// The search stays near-linear in the changed lines: every added line is
// filed under its key, a removed line only anchors a search when its key is
// rare among the added lines (so a file full of "}" and blank lines cannot make
// it quadratic), a found run claims its lines so no later anchor walks them
// again, and runs are chained across small gaps by looking a few lines ahead.

/** Below this size a matching run is a coincidence, not a move. */
export const MOVE_MIN_LINES = 3;
export const MOVE_MIN_CHARACTERS = 40;
/** Share of the lines of a moved-and-changed block that must match. */
export const MOVE_MIN_EQUAL_SHARE = 0.8;
/** An added key found more often than this does not anchor a search. */
const MAX_CANDIDATES = 8;
/** Largest run of unmatched lines, per side, inside a moved-and-changed block. */
const MAX_GAP = 3;

/** The compared key of a line as a small non-negative integer (equal keys, equal ids). */
export type LineKeyId = (lineNo: number) => number;

/** The changed lines of one side, in order, as parallel arrays. */
interface ChangedLines {
  readonly length: number;
  readonly lineNo: Int32Array;
  readonly row: Int32Array;
  readonly key: Int32Array;
  /** Row index of each line, to read its content. */
  readonly rows: readonly DiffRow[];
  readonly side: 'left' | 'right';
}

function sideArrays(count: number, rows: readonly DiffRow[], side: 'left' | 'right') {
  return {
    length: count,
    lineNo: new Int32Array(count),
    row: new Int32Array(count),
    key: new Int32Array(count),
    rows,
    side,
  } satisfies ChangedLines;
}

/** Both sides' changed lines, read in one pass over the rows. */
function changedLines(rows: readonly DiffRow[], leftKey: LineKeyId, rightKey: LineKeyId) {
  let leftCount = 0;
  let rightCount = 0;
  for (let i = 0; i < rows.length; i++) {
    const type = (rows[i] as DiffRow).type;
    if (type === 'removed' || type === 'modified') leftCount++;
    if (type === 'added' || type === 'modified') rightCount++;
  }
  const left = sideArrays(leftCount, rows, 'left');
  const right = sideArrays(rightCount, rows, 'right');
  let l = 0;
  let r = 0;
  for (let i = 0; i < rows.length; i++) {
    const row = rows[i] as DiffRow;
    if (row.type === 'equal') continue;
    if (row.leftLineNo !== null) {
      left.lineNo[l] = row.leftLineNo;
      left.row[l] = i;
      left.key[l++] = leftKey(row.leftLineNo);
    }
    if (row.rightLineNo !== null) {
      right.lineNo[r] = row.rightLineNo;
      right.row[r] = i;
      right.key[r++] = rightKey(row.rightLineNo);
    }
  }
  return [left, right] as const;
}

function contentAt(lines: ChangedLines, i: number): string {
  const row = lines.rows[lines.row[i] as number] as DiffRow;
  return (lines.side === 'left' ? row.leftContent : row.rightContent) as string;
}

/** A matching run: `length` lines from position `p` of the removed and `q` of the added lines. */
interface Seed {
  readonly p: number;
  readonly q: number;
  readonly length: number;
}

const isBlank = (text: string) => text.trim() === '';

/** Position `i + 1 + gap` continues the file's lines after position `i`. */
function follows(lines: ChangedLines, i: number, gap = 0): boolean {
  const next = i + 1 + gap;
  return next < lines.length && lines.lineNo[next] === (lines.lineNo[i] as number) + 1 + gap;
}

class Matcher {
  readonly seeds: Seed[] = [];
  /** Seed index owning each removed / added position, or −1. */
  readonly leftOwner: Int32Array;
  readonly rightOwner: Int32Array;

  constructor(
    readonly removed: ChangedLines,
    readonly added: ChangedLines,
  ) {
    this.leftOwner = new Int32Array(removed.length).fill(-1);
    this.rightOwner = new Int32Array(added.length).fill(-1);
  }

  private matches(p: number, q: number): boolean {
    return (
      this.leftOwner[p] === -1 &&
      this.rightOwner[q] === -1 &&
      this.removed.key[p] === this.added.key[q]
    );
  }

  /** The longest free run through (p, q): its start and length. */
  private extend(p: number, q: number): Seed {
    let back = 0;
    while (
      p - back > 0 &&
      q - back > 0 &&
      follows(this.removed, p - back - 1) &&
      follows(this.added, q - back - 1) &&
      this.matches(p - back - 1, q - back - 1)
    ) {
      back++;
    }
    let length = back + 1;
    while (
      follows(this.removed, p - back + length - 1) &&
      follows(this.added, q - back + length - 1) &&
      this.matches(p - back + length, q - back + length)
    ) {
      length++;
    }
    return { p: p - back, q: q - back, length };
  }

  findSeeds(): void {
    const { removed, added } = this;
    // The added positions of each key, as one array cut into buckets.
    let maxKey = 0;
    for (let q = 0; q < added.length; q++) maxKey = Math.max(maxKey, added.key[q] as number);
    const count = new Int32Array(maxKey + 2);
    for (let q = 0; q < added.length; q++) count[(added.key[q] as number) + 1]! += 1;
    for (let k = 1; k < count.length; k++) count[k]! += count[k - 1] as number;
    const bucketStart = count.slice();
    const positions = new Int32Array(added.length);
    for (let q = 0; q < added.length; q++) {
      const k = added.key[q] as number;
      positions[count[k]!++] = q;
    }
    // 0 not yet known, 1 blank, 2 not blank; by key.
    const blank = new Uint8Array(maxKey + 1);
    for (let p = 0; p < removed.length; p++) {
      if (this.leftOwner[p] !== -1) continue;
      const k = removed.key[p] as number;
      if (k > maxKey) continue;
      const from = bucketStart[k] as number;
      const to = bucketStart[k + 1] as number;
      if (to === from || to - from > MAX_CANDIDATES) continue;
      if (blank[k] === 0) blank[k] = isBlank(contentAt(removed, p)) ? 1 : 2;
      if (blank[k] === 1) continue;
      let best: Seed | null = null;
      for (let c = from; c < to; c++) {
        const q = positions[c] as number;
        if (this.rightOwner[q] !== -1) continue;
        const seed = this.extend(p, q);
        if (best === null || seed.length > best.length) best = seed;
      }
      if (best === null) continue;
      const index = this.seeds.length;
      this.seeds.push(best);
      this.leftOwner.fill(index, best.p, best.p + best.length);
      this.rightOwner.fill(index, best.q, best.q + best.length);
    }
  }
}

interface Chain {
  readonly seeds: Seed[];
  equal: number;
}

function spanOf(chain: Chain): { left: number; right: number } {
  const first = chain.seeds[0] as Seed;
  const last = chain.seeds[chain.seeds.length - 1] as Seed;
  return { left: last.p + last.length - first.p, right: last.q + last.length - first.q };
}

function freeBetween(owner: Int32Array, from: number, to: number): boolean {
  for (let i = from; i < to; i++) if (owner[i] !== -1) return false;
  return true;
}

/** The seed that continues `chain` across a small gap on each side, or null. */
function nextInChain(m: Matcher, chain: Chain, seedAtLeft: Int32Array, used: Uint8Array) {
  const last = chain.seeds[chain.seeds.length - 1] as Seed;
  const pEnd = last.p + last.length;
  const qEnd = last.q + last.length;
  for (let gapLeft = 0; gapLeft <= MAX_GAP; gapLeft++) {
    if (!follows(m.removed, pEnd - 1, gapLeft)) break;
    const index = seedAtLeft[pEnd + gapLeft] as number;
    if (index === -1 || used[index] === 1) continue;
    const next = m.seeds[index] as Seed;
    const gapRight = next.q - qEnd;
    if (gapRight < 0 || gapRight > MAX_GAP || gapLeft + gapRight === 0) continue;
    if (!follows(m.added, qEnd - 1, gapRight)) continue;
    if (!freeBetween(m.leftOwner, pEnd, pEnd + gapLeft)) continue;
    if (!freeBetween(m.rightOwner, qEnd, qEnd + gapRight)) continue;
    const span = Math.max(
      next.p + next.length - chain.seeds[0]!.p,
      next.q + next.length - chain.seeds[0]!.q,
    );
    if ((chain.equal + next.length) / span < MOVE_MIN_EQUAL_SHARE) return null;
    return index;
  }
  return null;
}

function largeEnough(m: Matcher, chain: Chain): boolean {
  let lines = 0;
  let characters = 0;
  for (const seed of chain.seeds) {
    for (let p = seed.p; p < seed.p + seed.length; p++) {
      const content = contentAt(m.removed, p);
      if (!isBlank(content)) lines++;
      characters += content.replace(/\s+/g, '').length;
    }
  }
  return lines >= MOVE_MIN_LINES || characters >= MOVE_MIN_CHARACTERS;
}

/** The block's two sides share rows: the diff shows them side by side already. */
function inPlace(m: Matcher, chain: Chain, span: { left: number; right: number }): boolean {
  const first = chain.seeds[0] as Seed;
  const leftFrom = m.removed.row[first.p] as number;
  const leftTo = m.removed.row[first.p + span.left - 1] as number;
  const rightFrom = m.added.row[first.q] as number;
  const rightTo = m.added.row[first.q + span.right - 1] as number;
  return leftFrom <= rightTo && rightFrom <= leftTo;
}

/**
 * The moved blocks of a line diff's rows, in the order of their removed side.
 * `leftKey` and `rightKey` give the id of the key each line was compared by.
 */
export function detectMovedBlocks(
  rows: readonly DiffRow[],
  leftKey: LineKeyId,
  rightKey: LineKeyId,
): MovedBlock[] {
  const [removed, added] = changedLines(rows, leftKey, rightKey);
  const m = new Matcher(removed, added);
  if (m.removed.length === 0 || m.added.length === 0) return [];
  m.findSeeds();
  const seedAtLeft = new Int32Array(m.removed.length).fill(-1);
  m.seeds.forEach((seed, index) => (seedAtLeft[seed.p] = index));
  const used = new Uint8Array(m.seeds.length);
  const blocks: MovedBlock[] = [];
  for (let p = 0; p < m.removed.length; p++) {
    const start = seedAtLeft[p] as number;
    if (start === -1 || used[start] === 1) continue;
    used[start] = 1;
    const chain: Chain = { seeds: [m.seeds[start] as Seed], equal: m.seeds[start]!.length };
    for (;;) {
      const next = nextInChain(m, chain, seedAtLeft, used);
      if (next === null) break;
      used[next] = 1;
      chain.seeds.push(m.seeds[next] as Seed);
      chain.equal += m.seeds[next]!.length;
    }
    const span = spanOf(chain);
    if (!largeEnough(m, chain) || inPlace(m, chain, span)) continue;
    const first = chain.seeds[0] as Seed;
    const exact = chain.seeds.length === 1;
    blocks.push({
      kind: exact ? 'moved' : 'movedChanged',
      leftStart: m.removed.lineNo[first.p] as number,
      leftEnd: m.removed.lineNo[first.p + span.left - 1] as number,
      rightStart: m.added.lineNo[first.q] as number,
      rightEnd: m.added.lineNo[first.q + span.right - 1] as number,
      equalLines: chain.equal,
    });
  }
  return blocks;
}

/** Ids for string keys, for callers whose keys are not interned yet. */
export function keyIds(): (key: string) => number {
  const ids = new Map<string, number>();
  return (key) => {
    let id = ids.get(key);
    if (id === undefined) ids.set(key, (id = ids.size));
    return id;
  };
}
