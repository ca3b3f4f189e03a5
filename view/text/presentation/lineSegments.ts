// One line as a tree of offset ranges: inline change marks on the outside,
// search hits inside them, syntax tokens inside those and, when whitespace is
// shown, glyph runs at the leaves. Everything is cut by offset into the plain
// content, so a mark can never land inside markup or a character entity: the
// renderer turns the tree into elements and text nodes, never into HTML.

import type { InlineRange } from '../textDiffTypes';

export interface SyntaxToken {
  readonly start: number;
  readonly end: number;
  /** A CSS colour, usually a theme variable. */
  readonly color?: string;
  /** Bit set: 1 italic, 2 bold, 4 underline, 8 strikethrough. */
  readonly fontStyle?: number;
}

export interface SearchMark {
  readonly start: number;
  readonly end: number;
  readonly active: boolean;
}

export type SearchState = 'none' | 'hit' | 'active';
export type GlyphKind = 'text' | 'space' | 'tab';

export interface LineLeaf {
  readonly start: number;
  readonly end: number;
  readonly color?: string;
  readonly fontStyle?: number;
}

export interface SearchRun {
  readonly start: number;
  readonly end: number;
  readonly search: SearchState;
  readonly leaves: readonly LineLeaf[];
}

export interface InlineRun {
  readonly start: number;
  readonly end: number;
  readonly changed: boolean;
  readonly runs: readonly SearchRun[];
}

/** Sorted, clipped and merged ranges; empty ones are dropped. */
export function normalizeRanges(ranges: readonly InlineRange[], length: number): InlineRange[] {
  const clipped = ranges
    .map(([s, e]): InlineRange => [
      Math.max(0, Math.min(length, s)),
      Math.max(0, Math.min(length, e)),
    ])
    .filter(([s, e]) => e > s)
    .sort((x, y) => x[0] - y[0] || x[1] - y[1]);
  const merged: [number, number][] = [];
  for (const [s, e] of clipped) {
    const last = merged[merged.length - 1];
    if (last !== undefined && s <= last[1]) last[1] = Math.max(last[1], e);
    else merged.push([s, e]);
  }
  return merged;
}

/**
 * Splits [start, end) into consecutive pieces by a sorted list of marked
 * ranges; each piece says whether it is marked and which range marked it.
 */
function partition<T extends { start: number; end: number }>(
  start: number,
  end: number,
  marks: readonly T[],
): { start: number; end: number; mark: T | null }[] {
  const pieces: { start: number; end: number; mark: T | null }[] = [];
  let at = start;
  for (const mark of marks) {
    if (mark.end <= at) continue;
    if (mark.start >= end) break;
    const s = Math.max(at, mark.start);
    const e = Math.min(end, mark.end);
    if (s > at) pieces.push({ start: at, end: s, mark: null });
    pieces.push({ start: s, end: e, mark });
    at = e;
  }
  if (at < end) pieces.push({ start: at, end, mark: null });
  return pieces;
}

export function buildLineTree(
  length: number,
  inline: readonly InlineRange[],
  hits: readonly SearchMark[],
  tokens: readonly SyntaxToken[] | null,
): InlineRun[] {
  if (length === 0) return [];
  const inlineMarks = normalizeRanges(inline, length).map(([start, end]) => ({ start, end }));
  const hitMarks = hits
    .filter((h) => h.end > h.start && h.start < length)
    .map((h) => ({ start: Math.max(0, h.start), end: Math.min(length, h.end), active: h.active }))
    .sort((x, y) => x.start - y.start);
  const tokenMarks = (tokens ?? []).filter((t) => t.end > t.start);

  return partition(0, length, inlineMarks).map((outer) => ({
    start: outer.start,
    end: outer.end,
    changed: outer.mark !== null,
    runs: partition(outer.start, outer.end, hitMarks).map((mid) => ({
      start: mid.start,
      end: mid.end,
      search: mid.mark === null ? 'none' : mid.mark.active ? 'active' : 'hit',
      leaves: partition(mid.start, mid.end, tokenMarks).map((leaf) => ({
        start: leaf.start,
        end: leaf.end,
        color: leaf.mark?.color,
        fontStyle: leaf.mark?.fontStyle,
      })),
    })),
  }));
}

export const SPACE_GLYPH = '·';
export const TAB_GLYPH = '→';

/** Splits text into runs of ordinary text, spaces and tabs. */
export function whitespaceGlyphRuns(text: string): { kind: GlyphKind; text: string }[] {
  const runs: { kind: GlyphKind; text: string }[] = [];
  const re = / +|\t+|[^ \t]+/g;
  for (const match of text.matchAll(re)) {
    const run = match[0];
    if (run[0] === ' ') runs.push({ kind: 'space', text: SPACE_GLYPH.repeat(run.length) });
    else if (run[0] === '\t') runs.push({ kind: 'tab', text: TAB_GLYPH.repeat(run.length) });
    else runs.push({ kind: 'text', text: run });
  }
  return runs;
}
