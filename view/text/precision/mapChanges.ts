import type { JsonObject } from '../../contract';
import type { TextProjection } from '../projection/projectText';
import { graphemeEnds } from './graphemeBounds';
import type { TextChangeDraft, TextChangeKind, TextRange } from './strategyTypes';
import { boundSummary } from './summaries';

// Changes found on the projected texts, brought back to the input texts.
// A range start maps through the projection's start map and an end through
// its end map; ranges of one side that overlap or touch merge, and a change
// that runs into the previous one on either side merges with it.
//
// A mapped range can begin or end inside a grapheme cluster of the input when
// a rule removed the cluster's first part (a whitespace with a combining mark
// on it); such bounds move outward to the cluster's own bounds, so a change
// never shows or cuts half a character.

export interface MappedChange {
  readonly kind: TextChangeKind;
  readonly left: readonly TextRange[];
  readonly right: readonly TextRange[];
  readonly summary: string;
  readonly beforeSummary: string | null;
  readonly afterSummary: string | null;
  readonly confidence: number | null;
  readonly details: JsonObject;
  readonly extensions: JsonObject;
}

interface Working {
  kind: TextChangeKind;
  left: TextRange[];
  right: TextRange[];
  summary: string;
  confidence: number | null;
  details: JsonObject;
  extensions: JsonObject;
  drafts: number;
}

/** Raised when a projected range comes back empty. */
export class EmptyMappedRangeError extends Error {}

function mergeTouching(ranges: readonly TextRange[]): TextRange[] {
  const out: TextRange[] = [];
  for (const range of ranges) {
    const last = out[out.length - 1];
    if (last !== undefined && range.startOffset <= last.endOffset) {
      out[out.length - 1] = {
        kind: 'textRange',
        startOffset: last.startOffset,
        endOffset: Math.max(last.endOffset, range.endOffset),
      };
    } else {
      out.push(range);
    }
  }
  return out;
}

// Below this code unit no character extends, joins or prepends.
const SIMPLE_LIMIT = 0x300;

/** Grapheme cluster bounds of an input text, segmented only when first needed. */
class ClusterBounds {
  private ends: Int32Array | null = null;

  constructor(private readonly text: string) {}

  private plainBoundary(offset: number): boolean {
    const { text } = this;
    if (offset <= 0 || offset >= text.length) return true;
    const before = text.charCodeAt(offset - 1);
    const after = text.charCodeAt(offset);
    return before < SIMPLE_LIMIT && after < SIMPLE_LIMIT && !(before === 13 && after === 10);
  }

  /** Index of the first cluster end at or after `offset`. */
  private search(offset: number): number {
    this.ends ??= graphemeEnds(this.text);
    const ends = this.ends;
    let lo = 0;
    let hi = ends.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if ((ends[mid] as number) < offset) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  /** The last cluster bound at or before `offset`. */
  floor(offset: number): number {
    if (this.plainBoundary(offset)) return offset;
    const index = this.search(offset);
    const ends = this.ends as Int32Array;
    if (ends[index] === offset) return offset;
    return index === 0 ? 0 : (ends[index - 1] as number);
  }

  /** The first cluster bound at or after `offset`. */
  ceil(offset: number): number {
    if (this.plainBoundary(offset)) return offset;
    const index = this.search(offset);
    return (this.ends as Int32Array)[index] ?? this.text.length;
  }
}

function mapRanges(
  ranges: readonly TextRange[],
  projection: TextProjection,
  bounds: ClusterBounds,
): TextRange[] {
  return mergeTouching(
    ranges.map((range) => {
      const start = projection.mapStart(range.startOffset);
      const end = projection.mapEnd(range.endOffset);
      if (end <= start) throw new EmptyMappedRangeError('a change maps to an empty input range');
      return { kind: 'textRange', startOffset: bounds.floor(start), endOffset: bounds.ceil(end) };
    }),
  );
}

function kindOf(left: readonly TextRange[], right: readonly TextRange[]): TextChangeKind {
  if (left.length > 0 && right.length > 0) return 'modified';
  return left.length > 0 ? 'removed' : 'added';
}

function byStart(a: TextRange, b: TextRange): number {
  return a.startOffset - b.startOffset;
}

/**
 * The first of the merged changes that `next` runs into: on each side, the
 * latest change with ranges there, when next's first range starts before
 * that change's last range ends. Looking past changes without ranges on a
 * side matters: a one-sided change between two others would otherwise hide
 * an overlap of the two, and the ranges would come out of order.
 */
function runsIntoAt(merged: readonly Working[], next: Working): number {
  let at = -1;
  for (const side of ['left', 'right'] as const) {
    const first = next[side][0];
    if (first === undefined) continue;
    for (let i = merged.length - 1; i >= 0; i--) {
      const ranges = merged[i]![side];
      const last = ranges[ranges.length - 1];
      if (last === undefined) continue;
      if (first.startOffset < last.endOffset && (at < 0 || i < at)) at = i;
      break;
    }
  }
  return at;
}

/** One change of several in order: ranges merged, the lowest confidence, drafts counted. */
function combine(changes: readonly Working[]): Working {
  const [head, ...rest] = changes as [Working, ...Working[]];
  const out: Working = { ...head, left: [...head.left], right: [...head.right] };
  for (const change of rest) {
    out.left.push(...change.left);
    out.right.push(...change.right);
    out.confidence =
      out.confidence === null || change.confidence === null
        ? null
        : Math.min(out.confidence, change.confidence);
    out.drafts += change.drafts;
  }
  out.left = mergeTouching(out.left.sort(byStart));
  out.right = mergeTouching(out.right.sort(byStart));
  return out;
}

const isBreakUnit = (unit: number) => unit === 10 || unit === 13;

/**
 * Ranges of one side, in order across all changes, with every range made of
 * line breaks only that starts right after a line's content moved one line
 * on where the text there repeats it: "い" + LF + LF against "い" + LF gives
 * the same change either way, and one line on it is the empty line it makes,
 * not the break of a line whose content nothing changed. A range never moves
 * into the next one.
 */
function slideBreakRanges(changes: Working[], side: 'left' | 'right', text: string): void {
  const all: { change: Working; index: number }[] = [];
  for (const change of changes) change[side].forEach((_, index) => all.push({ change, index }));
  all.forEach(({ change, index }, k) => {
    const range = change[side][index]!;
    const { startOffset: start, endOffset: end } = range;
    if (start === 0 || isBreakUnit(text.charCodeAt(start - 1))) return;
    for (let i = start; i < end; i++) if (!isBreakUnit(text.charCodeAt(i))) return;
    const shift = text.charCodeAt(start) === 13 && text.charCodeAt(start + 1) === 10 ? 2 : 1;
    const next = all[k + 1];
    const limit = next === undefined ? text.length : next.change[side][next.index]!.startOffset;
    if (end + shift > limit) return;
    if (text.slice(start + shift, end + shift) !== text.slice(start, end)) return;
    change[side][index] = { kind: 'textRange', startOffset: start + shift, endOffset: end + shift };
  });
}

const GENERIC_SUMMARY: Record<TextChangeKind, string> = {
  modified: 'Text modified',
  removed: 'Text removed',
  added: 'Text added',
};

function spanText(text: string, ranges: readonly TextRange[]): string | null {
  const first = ranges[0];
  const last = ranges[ranges.length - 1];
  if (first === undefined || last === undefined) return null;
  return boundSummary(text.slice(first.startOffset, last.endOffset));
}

export function mapChanges(
  drafts: readonly TextChangeDraft[],
  left: TextProjection,
  right: TextProjection,
  leftText: string,
  rightText: string,
): MappedChange[] {
  const merged: Working[] = [];
  const leftBounds = new ClusterBounds(leftText);
  const rightBounds = new ClusterBounds(rightText);
  for (const draft of drafts) {
    const next: Working = {
      kind: draft.kind,
      left: mapRanges(draft.locations.left, left, leftBounds),
      right: mapRanges(draft.locations.right, right, rightBounds),
      summary: draft.summary,
      confidence: draft.confidence,
      details: draft.details,
      extensions: draft.extensions,
      drafts: 1,
    };
    // A change that runs into earlier ones takes them in; once merged it may
    // reach further back, so this repeats until it runs into none.
    let current = next;
    for (let at = runsIntoAt(merged, current); at >= 0; at = runsIntoAt(merged, current)) {
      current = combine([...merged.splice(at), current]);
    }
    merged.push(current);
  }
  slideBreakRanges(merged, 'left', leftText);
  slideBreakRanges(merged, 'right', rightText);
  return merged.map((change) => {
    const kind = kindOf(change.left, change.right);
    const rewritten = change.drafts > 1 || kind !== change.kind;
    let details = change.details;
    if (change.drafts > 1) {
      const extensions = (details.extensions ?? {}) as JsonObject;
      details = {
        ...details,
        extensions: { ...extensions, projection: { mergedDrafts: change.drafts } },
      };
    }
    return {
      kind,
      left: change.left,
      right: change.right,
      summary: rewritten ? GENERIC_SUMMARY[kind] : boundSummary(change.summary),
      beforeSummary: spanText(leftText, change.left),
      afterSummary: spanText(rightText, change.right),
      confidence: change.confidence,
      details,
      extensions: change.extensions,
    };
  });
}
