import type { Change } from '../contract';
import { lacksFinalBreak, lineEndingKind, splitLines, type TextLine } from './core/lines';
import { countRows } from './core/rows';
import type { TextChangeDraft } from './precision/strategyTypes';
import type { TextProjection } from './projection/projectText';
import type { DiffRow, DiffRowType, InlineRange, TextDiffResult } from './textDiffTypes';

// Rows of a profile run. The rows follow the very alignment the precision
// strategy chose: the projected text outside its changes is what it kept, and
// the kept text of the left side is matched, in order, with that of the right.
// Two lines share a row when kept text joins them; lines no kept text joins
// stand between such rows, paired index by index. A second, independent line
// alignment could pair lines the strategy reported as inserted, and then the
// rows would contradict the changes.
//
// Each input line owns the projected text that belongs to it: up to the first
// projected offset whose start maps at or beyond the line's end. A line that
// owns no projected text is wholly ignored by the profile; only such a line
// may stand alone in an equal row.

interface MarkedLine {
  readonly line: TextLine;
  /** Projected text owned by the line: [keyStart, keyEnd). */
  readonly keyStart: number;
  readonly keyEnd: number;
  /** A change range of the input touches the line (its break included). */
  changed: boolean;
  readonly ranges: InlineRange[];
}

interface Side {
  readonly lines: readonly TextLine[];
  readonly marked: readonly MarkedLine[];
  readonly projected: string;
  readonly missingBreak: boolean;
}

/** Start of each line's projected text (binary search over the start map). */
function keyStarts(lines: readonly TextLine[], projection: TextProjection): Int32Array {
  const starts = new Int32Array(lines.length + 1);
  let boundary = 0;
  for (let i = 0; i < lines.length; i++) {
    starts[i] = boundary;
    const end = (lines[i] as TextLine).end;
    let lo = boundary;
    let hi = projection.text.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (projection.mapStart(mid) >= end) hi = mid;
      else lo = mid + 1;
    }
    boundary = lo;
  }
  starts[lines.length] = projection.text.length;
  return starts;
}

function markLines(marked: MarkedLine[], changes: readonly Change[], side: 'left' | 'right') {
  const firstEndingAfter = (offset: number) => {
    let lo = 0;
    let hi = marked.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if ((marked[mid] as MarkedLine).line.end > offset) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  for (const change of changes) {
    for (const location of change.locations[side]) {
      if (location.kind !== 'textRange') continue;
      const { startOffset: start, endOffset: end } = location;
      for (let i = firstEndingAfter(start); i < marked.length; i++) {
        const entry = marked[i] as MarkedLine;
        if (entry.line.start >= end) break;
        entry.changed = true;
        const contentEnd = entry.line.start + entry.line.content.length;
        const from = Math.max(start, entry.line.start);
        const to = Math.min(end, contentEnd);
        if (to > from) entry.ranges.push([from - entry.line.start, to - entry.line.start]);
      }
    }
  }
}

function sideOf(
  text: string,
  projection: TextProjection,
  changes: readonly Change[],
  side: 'left' | 'right',
): Side {
  const lines = splitLines(text);
  const starts = keyStarts(lines, projection);
  const marked = lines.map((line, i) => ({
    line,
    keyStart: starts[i] as number,
    // The last line also owns whatever projected text follows it.
    keyEnd: starts[i + 1] as number,
    changed: false,
    ranges: [],
  }));
  markLines(marked, changes, side);
  return { lines, marked, projected: projection.text, missingBreak: lacksFinalBreak(text) };
}

/**
 * The projected text each input line owns, its line breaks dropped: the key a
 * profile run compares the line by, indexed by 0-based line number.
 */
export function profileLineKeys(text: string, projection: TextProjection): string[] {
  const lines = splitLines(text);
  const starts = keyStarts(lines, projection);
  return lines.map((_, i) =>
    projection.text.slice(starts[i] as number, starts[i + 1] as number).replace(/[\r\n]+$/, ''),
  );
}

/** Projected stretches outside the changes of one side, as [start, end) pairs. */
function keptStretches(
  drafts: readonly TextChangeDraft[],
  side: 'left' | 'right',
  length: number,
): number[] {
  const kept: number[] = [];
  let at = 0;
  for (const draft of drafts) {
    for (const range of draft.locations[side]) {
      if (range.startOffset > at) kept.push(at, range.startOffset);
      at = Math.max(at, range.endOffset);
    }
  }
  if (length > at) kept.push(at, length);
  return kept;
}

/** Matched stretches (left start, right start, length) of the kept texts. */
type Matches = number[];

function keptText(text: string, stretches: readonly number[]): string {
  const parts: string[] = [];
  for (let i = 0; i < stretches.length; i += 2) {
    parts.push(text.slice(stretches[i] as number, stretches[i + 1] as number));
  }
  return parts.join('');
}

// How far the re-synchronisation looks ahead for the next equal unit.
const RESYNC_WINDOW = 64;

const isLineBreakUnit = (unit: number) =>
  unit === 10 ||
  unit === 11 ||
  unit === 12 ||
  unit === 13 ||
  unit === 0x85 ||
  unit === 0x2028 ||
  unit === 0x2029;

/**
 * Pairs the kept text of both sides in order. The strategies keep the same
 * text on both sides, but a line break they treat as no change of its own can
 * be kept on each side at a different place among the kept text; where the
 * kept texts part, a line break is left unpaired first, else the nearest
 * point where they meet again is sought, else a unit of each is left
 * unpaired. Only equal text is ever paired, and the walk is linear.
 */
function matchKept(left: Side, right: Side, drafts: readonly TextChangeDraft[]): Matches {
  const leftKept = keptStretches(drafts, 'left', left.projected.length);
  const rightKept = keptStretches(drafts, 'right', right.projected.length);
  const a = keptText(left.projected, leftKept);
  const b = keptText(right.projected, rightKept);
  if (a === b) return zipStretches(leftKept, rightKept);
  const runs: Matches = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    const start = i;
    const startRight = j;
    while (i < a.length && j < b.length && a.charCodeAt(i) === b.charCodeAt(j)) {
      i++;
      j++;
    }
    if (i > start) runs.push(start, startRight, i - start);
    if (i === a.length || j === b.length) break;
    if (isLineBreakUnit(a.charCodeAt(i))) {
      i++;
      continue;
    }
    if (isLineBreakUnit(b.charCodeAt(j))) {
      j++;
      continue;
    }
    let skipped = false;
    for (let w = 1; w <= RESYNC_WINDOW && !skipped; w++) {
      if (i + w < a.length && a.charCodeAt(i + w) === b.charCodeAt(j)) {
        i += w;
        skipped = true;
      } else if (j + w < b.length && a.charCodeAt(i) === b.charCodeAt(j + w)) {
        j += w;
        skipped = true;
      }
    }
    if (!skipped) {
      i++;
      j++;
    }
  }
  return toProjected(runs, leftKept, rightKept);
}

/** Walks kept stretches by offsets into their concatenation. */
class KeptCursor {
  private index = 0;
  private base = 0;

  constructor(private readonly stretches: readonly number[]) {}

  /** Projected offset of kept offset `k` and the kept units left in its stretch. */
  locate(k: number): [position: number, available: number] {
    const s = this.stretches;
    for (;;) {
      const length = (s[this.index + 1] as number) - (s[this.index] as number);
      if (k < this.base + length) {
        return [(s[this.index] as number) + k - this.base, this.base + length - k];
      }
      this.base += length;
      this.index += 2;
    }
  }
}

/** Matched runs in kept offsets, cut at stretch ends and given in projected offsets. */
function toProjected(runs: Matches, leftKept: number[], rightKept: number[]): Matches {
  const matches: Matches = [];
  const leftCursor = new KeptCursor(leftKept);
  const rightCursor = new KeptCursor(rightKept);
  for (let r = 0; r < runs.length; r += 3) {
    let i = runs[r] as number;
    let j = runs[r + 1] as number;
    let length = runs[r + 2] as number;
    while (length > 0) {
      const [leftAt, leftAvailable] = leftCursor.locate(i);
      const [rightAt, rightAvailable] = rightCursor.locate(j);
      const step = Math.min(length, leftAvailable, rightAvailable);
      matches.push(leftAt, rightAt, step);
      i += step;
      j += step;
      length -= step;
    }
  }
  return matches;
}

/** Kept stretches of equal text, paired piece by piece in order. */
function zipStretches(leftKept: readonly number[], rightKept: readonly number[]): Matches {
  const matches: Matches = [];
  let i = 0;
  let j = 0;
  let leftAt = leftKept[0] ?? 0;
  let rightAt = rightKept[0] ?? 0;
  while (i < leftKept.length && j < rightKept.length) {
    const length = Math.min(
      (leftKept[i + 1] as number) - leftAt,
      (rightKept[j + 1] as number) - rightAt,
    );
    matches.push(leftAt, rightAt, length);
    leftAt += length;
    rightAt += length;
    if (leftAt === leftKept[i + 1]) {
      i += 2;
      leftAt = leftKept[i] ?? 0;
    }
    if (rightAt === rightKept[j + 1]) {
      j += 2;
      rightAt = rightKept[j] ?? 0;
    }
  }
  return matches;
}

/** Pairs of line indexes that kept text joins, in order and without repeats. */
function lineLinks(left: Side, right: Side, matches: Matches): number[] {
  const links: number[] = [];
  // A rule can project text out of an empty input; no line owns it.
  if (left.marked.length === 0 || right.marked.length === 0) return links;
  let l = 0;
  let r = 0;
  for (let m = 0; m < matches.length; m += 3) {
    let leftAt = matches[m] as number;
    let rightAt = matches[m + 1] as number;
    let length = matches[m + 2] as number;
    while (length > 0) {
      while ((left.marked[l] as MarkedLine).keyEnd <= leftAt) l++;
      while ((right.marked[r] as MarkedLine).keyEnd <= rightAt) r++;
      const step = Math.min(
        length,
        (left.marked[l] as MarkedLine).keyEnd - leftAt,
        (right.marked[r] as MarkedLine).keyEnd - rightAt,
      );
      const n = links.length;
      if (n === 0 || links[n - 2] !== l || links[n - 1] !== r) links.push(l, r);
      leftAt += step;
      rightAt += step;
      length -= step;
    }
  }
  return links;
}

const whollyIgnored = (entry: MarkedLine) => entry.keyEnd === entry.keyStart;

function rowType(left: Side, l: number | null, right: Side, r: number | null): DiffRowType {
  const a = l === null ? null : (left.marked[l] as MarkedLine);
  const b = r === null ? null : (right.marked[r] as MarkedLine);
  // A row is modified only where a change says so: lines that differ in
  // what the profile ignores, or in a break the strategy counted as equal,
  // are equal rows.
  if (a !== null && b !== null) return a.changed || b.changed ? 'modified' : 'equal';
  const only = (a ?? b) as MarkedLine;
  if (!only.changed && whollyIgnored(only)) return 'equal';
  return a !== null ? 'removed' : 'added';
}

class RowBuilder {
  readonly rows: DiffRow[] = [];

  constructor(
    private readonly left: Side,
    private readonly right: Side,
  ) {}

  push(l: number | null, r: number | null): void {
    const { left, right } = this;
    const a = l === null ? null : (left.marked[l] as MarkedLine);
    const b = r === null ? null : (right.marked[r] as MarkedLine);
    this.rows.push({
      type: rowType(left, l, right, r),
      leftLineNo: l === null ? null : l + 1,
      rightLineNo: r === null ? null : r + 1,
      leftContent: a?.line.content ?? null,
      rightContent: b?.line.content ?? null,
      leftNoNewlineAtEof: l !== null && left.missingBreak && l === left.lines.length - 1,
      rightNoNewlineAtEof: r !== null && right.missingBreak && r === right.lines.length - 1,
      inlineRanges: { left: a?.ranges ?? [], right: b?.ranges ?? [] },
    });
  }

  /** Lines joined by kept text: index by index, the longer side continuing alone. */
  block(l0: number, l1: number, r0: number, r1: number): void {
    const longest = Math.max(l1 - l0, r1 - r0);
    for (let i = 0; i < longest; i++) {
      this.push(l0 + i < l1 ? l0 + i : null, r0 + i < r1 ? r0 + i : null);
    }
  }

  /**
   * Lines no kept text joins: wholly ignored lines keep to themselves (two of
   * them share a row), the others pair index by index, then the longer side
   * continues alone.
   */
  stretch(l0: number, l1: number, r0: number, r1: number): void {
    let l = l0;
    let r = r0;
    while (l < l1 && r < r1) {
      const leftIgnored = whollyIgnored(this.left.marked[l] as MarkedLine);
      const rightIgnored = whollyIgnored(this.right.marked[r] as MarkedLine);
      if (leftIgnored === rightIgnored) this.push(l++, r++);
      else if (leftIgnored) this.push(l++, null);
      else this.push(null, r++);
    }
    while (l < l1) this.push(l++, null);
    while (r < r1) this.push(null, r++);
  }
}

export function profileRows(
  leftText: string,
  rightText: string,
  projections: { readonly left: TextProjection; readonly right: TextProjection },
  changes: readonly Change[],
  projectedChanges: readonly TextChangeDraft[],
): TextDiffResult {
  const left = sideOf(leftText, projections.left, changes, 'left');
  const right = sideOf(rightText, projections.right, changes, 'right');
  const links = lineLinks(left, right, matchKept(left, right, projectedChanges));
  const builder = new RowBuilder(left, right);
  let l = 0;
  let r = 0;
  // Links that share a line on either side form one block.
  for (let i = 0; i < links.length;) {
    const l0 = links[i] as number;
    const r0 = links[i + 1] as number;
    let l1 = l0;
    let r1 = r0;
    i += 2;
    while (i < links.length && (links[i] === l1 || links[i + 1] === r1)) {
      l1 = links[i] as number;
      r1 = links[i + 1] as number;
      i += 2;
    }
    builder.stretch(l, l0, r, r0);
    builder.block(l0, l1 + 1, r0, r1 + 1);
    l = l1 + 1;
    r = r1 + 1;
  }
  builder.stretch(l, left.lines.length, r, right.lines.length);
  const rows = builder.rows;
  return {
    lines: rows,
    stats: countRows(rows),
    leftEol: lineEndingKind(left.lines),
    rightEol: lineEndingKind(right.lines),
    leftNoNewlineAtEof: left.missingBreak,
    rightNoNewlineAtEof: right.missingBreak,
  };
}
