// Three-way merge of line texts against their common ancestor.
//
// A line is its content with its own break, and lines are equal only when
// both are: a line whose break changed is a change, as git merge-file sees
// it, and every line of the result is one of the inputs' lines exactly, so
// CR LF, mixed endings and a missing final break come through as they were.
// Each side is aligned with the base by the text engine's exact alignment
// (Myers' algorithm after setting aside lines found on one side only);
// every maximal run of removed and added lines is one edit of a
// base range. The edits of both sides, sorted by base start and end, are
// grouped: an edit joins the open group when it overlaps any edit in it.
// Ranges overlap when they intersect; two insertions only at the same base
// position; an insertion and a range only when the insertion lies strictly
// inside the range, so an insertion right before (or after) a changed line
// never conflicts with that change. A group changed by one side only takes
// that side, one changed alike by both is taken once, the rest are conflicts;
// until the user chooses, a conflict stands in the text as git's block with
// the base (markers labelled 左, 共通祖先 and 右).

import { internGuided, type HashedKeys } from '../core/intern';
import { hashUtf16, hashUtf8, hashUtf8Lines } from '../core/lineHash';
import { lineEndingKind, splitLines, type TextLine } from '../core/lines';
import { alignMatchable } from '../core/matchableLines';
import type { LineEndingKind } from '../textDiffTypes';

export type MergeSide = 'left' | 'right';

export interface MergeEdit {
  readonly side: MergeSide;
  /** Base line indices, end exclusive; equal ends mark an insertion. */
  readonly baseStart: number;
  readonly baseEnd: number;
  readonly lines: readonly string[];
}

export type MergeHunkKind = 'unchanged' | 'left' | 'right' | 'both-same' | 'conflict';

export interface MergeHunk {
  readonly kind: MergeHunkKind;
  readonly baseStart: number;
  readonly baseEnd: number;
  readonly baseLines: readonly string[];
  readonly leftLines: readonly string[];
  readonly rightLines: readonly string[];
  /** The lines taken automatically; null for a conflict. */
  readonly resolved: readonly string[] | null;
  /** The break of the conflict markers (LF outside conflicts). */
  readonly markerBreak: '\n' | '\r\n';
}

export interface MergeResult {
  readonly hunks: readonly MergeHunk[];
  readonly conflictCount: number;
  /** The merged lines when nothing conflicts, else null. */
  readonly mergedLines: readonly string[] | null;
  readonly hasTrailingNewline: boolean;
  readonly baseEol: LineEndingKind;
}

export type ConflictChoice = 'left' | 'right' | 'both' | 'base';

export const CONFLICT_CHOICE_LABELS: Readonly<Record<ConflictChoice, string>> = {
  left: '左',
  right: '右',
  both: '両方',
  base: '元のまま',
};

/** The lines of one text for the merge, with the key each is aligned by. */
export interface MergeLines {
  /** The key of each line: content and break together, so a changed break is a change. */
  readonly keys: string[];
  /** Line `i` with its own break ('' for a last line without one). */
  lineAt(i: number): string;
  readonly eol: LineEndingKind;
}

// A line's content never holds CR or LF, so appending its break (and LF for
// "no break", which no real break can be alone at the end of a key that
// already ends in content) keeps keys of different lines different. Lines
// ending in LF, the common case, use their content as key, which lets texts
// without CR be hashed in one pass over their bytes.
function keyOf(content: string, lineBreak: TextLine['lineBreak']): string {
  if (lineBreak === '\n') return content;
  return lineBreak === '' ? content + '\n' : content + lineBreak;
}

export function splitMergeLines(text: string): MergeLines {
  if (text.length === 0) return { keys: [], lineAt: () => '', eol: 'none' };
  if (text.indexOf('\r') < 0) {
    const keys = text.split('\n');
    const missingBreak = text.charCodeAt(text.length - 1) !== 10;
    if (!missingBreak) keys.pop();
    const last = keys.length - 1;
    if (missingBreak) keys[last] = keys[last] + '\n';
    // Line starts, found once a line is asked for: a line is then a slice of
    // the text itself, which the engine keeps without copying.
    let starts: Int32Array | null = null;
    const lineStarts = () => {
      if (starts !== null) return starts;
      starts = new Int32Array(keys.length + 1);
      let at = 0;
      for (let i = 0; i < keys.length; i++) {
        starts[i] = at;
        at += keys[i]!.length + 1;
      }
      starts[keys.length] = text.length;
      return starts;
    };
    return {
      keys,
      lineAt: (i) => {
        const at = lineStarts();
        return text.slice(at[i]!, at[i + 1]!);
      },
      eol: keys.length > 1 || !missingBreak ? 'lf' : 'none',
    };
  }
  const split = splitLines(text);
  const keys = split.map((line) => keyOf(line.content, line.lineBreak));
  return {
    keys,
    lineAt: (i) => text.slice(split[i]!.start, split[i]!.end),
    eol: lineEndingKind(split),
  };
}

/** Keys with their hashes; a text without CR is hashed over its bytes in one pass. */
function hashedKeys(text: string, lines: MergeLines): HashedKeys {
  const keys = lines.keys;
  if (text.indexOf('\r') < 0) {
    const hashes = hashUtf8Lines(text, keys.length);
    // The last key of a text without a final break carries the LF the bytes lack.
    if (keys.length > 0 && text.charCodeAt(text.length - 1) !== 10) {
      hashes[keys.length - 1] = hashUtf8(keys[keys.length - 1]!);
    }
    return { keys, hashes, hash: hashUtf8 };
  }
  const hashes = new Int32Array(keys.length);
  for (let i = 0; i < keys.length; i++) hashes[i] = hashUtf16(keys[i]!);
  return { keys, hashes, hash: hashUtf16 };
}

function linesOf(lines: MergeLines, start: number, end: number): string[] {
  const out = new Array<string>(end - start);
  for (let i = start; i < end; i++) out[i - start] = lines.lineAt(i);
  return out;
}

/** The edits that turn the base (as interned ids) into a side, in base order. */
export function sideEdits(
  baseIds: Int32Array,
  otherIds: Int32Array,
  other: MergeLines,
  side: MergeSide,
): MergeEdit[] {
  // The text engine's alignment: lines found on one side only are set aside first.
  const outcome = alignMatchable(baseIds, otherIds);
  if (outcome.kind !== 'done') throw new Error('unbounded line alignment stopped early');
  const edits: MergeEdit[] = [];
  const runs = outcome.runs;
  for (let r = 0; r < runs.length; r++) {
    const first = runs[r]!;
    if (first.op === 'equal') continue;
    let removed = 0;
    let added = 0;
    let end = r;
    for (; end < runs.length && runs[end]!.op !== 'equal'; end++) {
      if (runs[end]!.op === 'delete') removed += runs[end]!.length;
      else added += runs[end]!.length;
    }
    edits.push({
      side,
      baseStart: first.leftStart,
      baseEnd: first.leftStart + removed,
      lines: linesOf(other, first.rightStart, first.rightStart + added),
    });
    r = end - 1;
  }
  return edits;
}

export function editsOverlap(a: MergeEdit, b: MergeEdit): boolean {
  const aInsert = a.baseStart === a.baseEnd;
  const bInsert = b.baseStart === b.baseEnd;
  if (aInsert && bInsert) return a.baseStart === b.baseStart;
  if (aInsert) return b.baseStart < a.baseStart && a.baseStart < b.baseEnd;
  if (bInsert) return a.baseStart < b.baseStart && b.baseStart < a.baseEnd;
  return a.baseStart < b.baseEnd && b.baseStart < a.baseEnd;
}

/** Groups edits sorted by base start then end; an edit joins a group it overlaps anywhere. */
export function groupEdits(edits: readonly MergeEdit[]): MergeEdit[][] {
  const sorted = [...edits].sort((a, b) => a.baseStart - b.baseStart || a.baseEnd - b.baseEnd);
  const groups: MergeEdit[][] = [];
  let current: MergeEdit[] | null = null;
  let currentEnd = -1;
  for (const edit of sorted) {
    // Sorted by start, nothing in the group can overlap an edit that starts past its end.
    const joins =
      current !== null &&
      edit.baseStart <= currentEnd &&
      current.some((member) => editsOverlap(member, edit));
    if (joins) {
      current!.push(edit);
      currentEnd = Math.max(currentEnd, edit.baseEnd);
    } else {
      current = [edit];
      currentEnd = edit.baseEnd;
      groups.push(current);
    }
  }
  return groups;
}

function applyEdits(
  base: readonly string[],
  start: number,
  end: number,
  edits: readonly MergeEdit[],
): string[] {
  const out: string[] = [];
  let at = start;
  for (const edit of edits) {
    for (; at < edit.baseStart; at++) out.push(base[at]!);
    for (const line of edit.lines) out.push(line);
    at = edit.baseEnd;
  }
  for (; at < end; at++) out.push(base[at]!);
  return out;
}

function sameLines(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function endsWithBreak(text: string): boolean {
  return text.endsWith('\n') || text.endsWith('\r');
}

/** 1 when line `i` ends in CR LF, 0 in LF, -1 when it has no LF (or there is no line). */
function crlfAt(lines: MergeLines, i: number): number {
  if (lines.keys.length === 0) return -1;
  const line = lines.lineAt(Math.min(i, lines.keys.length - 1));
  if (!line.endsWith('\n')) return -1;
  return line.endsWith('\r\n') ? 1 : 0;
}

// The break of a conflict's marker lines, as git chooses it: CR LF only when
// the lines before the conflict on both sides (or their first lines) and the
// base's first line all end in CR LF, as far as they tell.
function markerBreak(
  left: MergeLines,
  leftAt: number,
  right: MergeLines,
  rightAt: number,
  base: MergeLines,
): '\n' | '\r\n' {
  let crlf = crlfAt(left, leftAt > 0 ? leftAt - 1 : 0);
  if (crlf !== 0) crlf = crlfAt(right, rightAt > 0 ? rightAt - 1 : 0);
  if (crlf !== 0) crlf = crlfAt(base, 0);
  return crlf === 1 ? '\r\n' : '\n';
}

function allResolved(hunks: readonly MergeHunk[]): string[] {
  const lines: string[] = [];
  for (const hunk of hunks) for (const line of hunk.resolved!) lines.push(line);
  return lines;
}

export function threeWayMerge(baseText: string, leftText: string, rightText: string): MergeResult {
  const base = splitMergeLines(baseText);
  const left = splitMergeLines(leftText);
  const right = splitMergeLines(rightText);
  // One table of the base's lines serves both sides.
  const [baseIds, leftIds, rightIds] = internGuided(hashedKeys(baseText, base), [
    left.keys,
    right.keys,
  ]) as [Int32Array, Int32Array, Int32Array];
  const groups = groupEdits([
    ...sideEdits(baseIds, leftIds, left, 'left'),
    ...sideEdits(baseIds, rightIds, right, 'right'),
  ]);
  const baseLines = linesOf(base, 0, base.keys.length);

  const hunks: MergeHunk[] = [];
  // Line positions in the left and right texts, for the marker breaks.
  let leftAt = 0;
  let rightAt = 0;
  const unchanged = (start: number, end: number) => {
    if (start >= end) return;
    const lines = baseLines.slice(start, end);
    hunks.push({
      kind: 'unchanged',
      baseStart: start,
      baseEnd: end,
      baseLines: lines,
      leftLines: lines,
      rightLines: lines,
      resolved: lines,
      markerBreak: '\n',
    });
    leftAt += lines.length;
    rightAt += lines.length;
  };
  let at = 0;
  let conflictCount = 0;
  for (const group of groups) {
    let start = group[0]!.baseStart;
    let end = group[0]!.baseEnd;
    for (const edit of group) {
      if (edit.baseStart < start) start = edit.baseStart;
      if (edit.baseEnd > end) end = edit.baseEnd;
    }
    unchanged(at, start);
    const leftEdits: MergeEdit[] = [];
    const rightEdits: MergeEdit[] = [];
    for (const edit of group) (edit.side === 'left' ? leftEdits : rightEdits).push(edit);
    const leftLines = applyEdits(baseLines, start, end, leftEdits);
    const rightLines = applyEdits(baseLines, start, end, rightEdits);
    let kind: MergeHunkKind;
    let resolved: string[] | null;
    if (leftEdits.length === 0) [kind, resolved] = ['right', rightLines];
    else if (rightEdits.length === 0) [kind, resolved] = ['left', leftLines];
    else if (sameLines(leftLines, rightLines)) [kind, resolved] = ['both-same', leftLines];
    else [kind, resolved] = ['conflict', null];
    if (kind === 'conflict') conflictCount++;
    hunks.push({
      kind,
      baseStart: start,
      baseEnd: end,
      baseLines: baseLines.slice(start, end),
      leftLines,
      rightLines,
      resolved,
      markerBreak: kind === 'conflict' ? markerBreak(left, leftAt, right, rightAt, base) : '\n',
    });
    leftAt += leftLines.length;
    rightAt += rightLines.length;
    at = end;
  }
  unchanged(at, baseLines.length);

  const baseBreak = endsWithBreak(baseText);
  const leftBreak = endsWithBreak(leftText);
  const rightBreak = endsWithBreak(rightText);
  const hasTrailingNewline =
    leftBreak !== baseBreak ? leftBreak : rightBreak !== baseBreak ? rightBreak : baseBreak;

  return {
    hunks,
    conflictCount,
    mergedLines: conflictCount === 0 ? allResolved(hunks) : null,
    hasTrailingNewline,
    baseEol: base.eol,
  };
}

/** A line's text for display: without its break. */
export function lineContent(line: string): string {
  if (line.endsWith('\r\n')) return line.slice(0, -2);
  return line.endsWith('\n') || line.endsWith('\r') ? line.slice(0, -1) : line;
}

export const CONFLICT_MARKERS = {
  left: '<<<<<<< 左',
  base: '||||||| 共通祖先',
  separator: '=======',
  right: '>>>>>>> 右',
} as const;

// Lines of one version inside a conflict block: a last line without its
// LF gets one, so that the next marker starts a line of its own.
function pushClosed(out: string[], lines: readonly string[], lineBreak: string): void {
  for (const line of lines) out.push(line);
  const last = lines[lines.length - 1];
  if (last !== undefined && !endsWithBreak(last)) out[out.length - 1] = last + lineBreak;
}

/** An open conflict as git writes it with the base: markers, left, base, right. */
export function conflictBlock(hunk: MergeHunk): string[] {
  const nl = hunk.markerBreak;
  const out: string[] = [CONFLICT_MARKERS.left + nl];
  pushClosed(out, hunk.leftLines, nl);
  out.push(CONFLICT_MARKERS.base + nl);
  pushClosed(out, hunk.baseLines, nl);
  out.push(CONFLICT_MARKERS.separator + nl);
  pushClosed(out, hunk.rightLines, nl);
  out.push(CONFLICT_MARKERS.right + nl);
  return out;
}

/**
 * The lines a hunk contributes, each with its break: its resolved lines, the
 * chosen version of a conflict, or the conflict block while it is open.
 */
export function hunkLines(hunk: MergeHunk, choice: ConflictChoice | undefined): readonly string[] {
  if (hunk.resolved !== null) return hunk.resolved;
  switch (choice) {
    case 'left':
      return hunk.leftLines;
    case 'right':
      return hunk.rightLines;
    case 'both': {
      const out = [...hunk.leftLines];
      const last = out[out.length - 1];
      // The left's last line may lack its break at the end of the file; the right starts a line of its own.
      if (last !== undefined && hunk.rightLines.length > 0 && !endsWithBreak(last)) {
        out[out.length - 1] = last + hunk.markerBreak;
      }
      for (const line of hunk.rightLines) out.push(line);
      return out;
    }
    case 'base':
      return hunk.baseLines;
    default:
      return conflictBlock(hunk);
  }
}

/** Where an open conflict's block stands in the merged text (0-based lines, end exclusive). */
export interface ConflictSpan {
  readonly hunkIndex: number;
  readonly startLine: number;
  readonly endLine: number;
}

export interface MergedOutput {
  readonly text: string;
  readonly conflicts: readonly ConflictSpan[];
}

/**
 * The merged text for the choices made so far (by hunk index): every line
 * keeps its own break, so the files' line endings and a missing final break
 * come through as they were; an open conflict stands as its conflict block.
 */
export function mergedOutput(
  result: MergeResult,
  choices: ReadonlyMap<number, ConflictChoice>,
): MergedOutput {
  const parts: string[] = [];
  const conflicts: ConflictSpan[] = [];
  let lineCount = 0;
  result.hunks.forEach((hunk, index) => {
    const lines = hunkLines(hunk, choices.get(index));
    if (hunk.resolved === null && !choices.has(index)) {
      conflicts.push({ hunkIndex: index, startLine: lineCount, endLine: lineCount + lines.length });
    }
    // A line without its break can only be the last of its text; anything after it starts anew.
    const previous = parts[parts.length - 1];
    if (previous !== undefined && lines.length > 0 && !endsWithBreak(previous)) {
      const lineBreak =
        hunk.kind === 'conflict' ? hunk.markerBreak : result.baseEol === 'crlf' ? '\r\n' : '\n';
      parts[parts.length - 1] = previous + lineBreak;
    }
    for (const line of lines) parts.push(line);
    lineCount += lines.length;
  });
  return { text: parts.join(''), conflicts };
}

export function mergedText(
  result: MergeResult,
  choices: ReadonlyMap<number, ConflictChoice>,
): string {
  return mergedOutput(result, choices).text;
}

/** Conflicts that have no choice yet. */
export function openConflictCount(
  result: MergeResult,
  choices: ReadonlyMap<number, ConflictChoice>,
): number {
  let open = 0;
  result.hunks.forEach((hunk, index) => {
    if (hunk.kind === 'conflict' && !choices.has(index)) open++;
  });
  return open;
}

/** Hunks taken automatically: those changed by one side, or by both alike. */
export function autoResolvedCount(result: MergeResult): number {
  return result.hunks.filter(
    (h) => h.kind === 'left' || h.kind === 'right' || h.kind === 'both-same',
  ).length;
}
