// Three-way merge of line texts against their common ancestor.
//
// Each side is aligned with the base by Myers' algorithm on exact line
// equality; every maximal run of removed and added lines is one edit of a
// base range. The edits of both sides, sorted by base start and end, are
// grouped: an edit joins the open group when it overlaps any edit in it.
// Ranges overlap when they intersect; two insertions only at the same base
// position; an insertion and a range only when the insertion lies strictly
// inside the range, so an insertion right before (or after) a changed line
// never conflicts with that change. A group changed by one side only takes
// that side, one changed alike by both is taken once, the rest are conflicts.

import { internPair } from '../core/intern';
import { splitLineContents } from '../core/lines';
import { myersDiff } from '../core/myers';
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

/** The edits that turn `base` into `side`, in base order. */
export function sideEdits(
  base: readonly string[],
  other: readonly string[],
  side: MergeSide,
): MergeEdit[] {
  const ids = internPair(base, other);
  const outcome = myersDiff(ids.left, ids.right);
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
      lines: other.slice(first.rightStart, first.rightStart + added),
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

export function threeWayMerge(baseText: string, leftText: string, rightText: string): MergeResult {
  const base = splitLineContents(baseText);
  const left = splitLineContents(leftText).contents;
  const right = splitLineContents(rightText).contents;
  const baseLines = base.contents;
  const groups = groupEdits([
    ...sideEdits(baseLines, left, 'left'),
    ...sideEdits(baseLines, right, 'right'),
  ]);

  const hunks: MergeHunk[] = [];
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
    });
  };
  let at = 0;
  let conflictCount = 0;
  for (const group of groups) {
    const start = Math.min(...group.map((e) => e.baseStart));
    const end = Math.max(...group.map((e) => e.baseEnd));
    unchanged(at, start);
    const leftEdits = group.filter((e) => e.side === 'left');
    const rightEdits = group.filter((e) => e.side === 'right');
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
    });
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
    mergedLines: conflictCount === 0 ? hunks.flatMap((h) => h.resolved!) : null,
    hasTrailingNewline,
    baseEol: base.eol,
  };
}

/** The lines a hunk contributes: its resolved lines, or the chosen version of a conflict. */
export function hunkLines(hunk: MergeHunk, choice: ConflictChoice | undefined): readonly string[] {
  if (hunk.resolved !== null) return hunk.resolved;
  switch (choice) {
    case 'left':
      return hunk.leftLines;
    case 'right':
      return hunk.rightLines;
    case 'both':
      return [...hunk.leftLines, ...hunk.rightLines];
    case 'base':
      return hunk.baseLines;
    default:
      return [];
  }
}

/**
 * The merged text for the choices made so far (by hunk index); an unresolved
 * conflict contributes nothing.
 */
export function mergedText(
  result: MergeResult,
  choices: ReadonlyMap<number, ConflictChoice>,
): string {
  const lines: string[] = [];
  result.hunks.forEach((hunk, index) => {
    for (const line of hunkLines(hunk, choices.get(index))) lines.push(line);
  });
  const text = lines.join('\n');
  return text !== '' && result.hasTrailingNewline ? text + '\n' : text;
}

/** Hunks taken automatically: those changed by one side, or by both alike. */
export function autoResolvedCount(result: MergeResult): number {
  return result.hunks.filter(
    (h) => h.kind === 'left' || h.kind === 'right' || h.kind === 'both-same',
  ).length;
}
