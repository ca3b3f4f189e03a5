import { EngineError } from '../contract/engineError';
import type { Change } from '../contract';
import { internPair } from './core/intern';
import { lacksFinalBreak, lineEndingKind, splitLines, type TextLine } from './core/lines';
import { myersDiff } from './core/myers';
import { countRows, forEachPair } from './core/rows';
import type { TextProjection } from './projection/projectText';
import type { DiffRow, DiffRowType, InlineRange, TextDiffResult } from './textDiffTypes';

// Rows of a profile run: the input lines, marked where a change touches
// them, aligned by the projected text that belongs to each line, so lines
// that differ only in what the profile ignores still sit side by side.

const MAX_ROW_EDIT_LENGTH = 4096;
const ROW_ALIGNMENT_MS = 5000;

export class TextRowAlignmentLimitError extends EngineError {
  readonly code = 'TEXT_ROW_ALIGNMENT_LIMIT';
  readonly category = 'resourceLimit';
  readonly retryable = false;

  constructor() {
    super('行の対応付けが上限を超えました。入力を分割してください。');
    this.name = 'TextRowAlignmentLimitError';
  }
}

interface MarkedLine {
  readonly line: TextLine;
  readonly key: string;
  changed: boolean;
  readonly ranges: InlineRange[];
}

/** The projected text of each line: up to the first offset whose start maps past its end. */
function lineKeys(lines: readonly TextLine[], projection: TextProjection): string[] {
  const projected = projection.text;
  const keys: string[] = [];
  let boundary = 0;
  for (const line of lines) {
    let lo = boundary;
    let hi = projected.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (projection.mapStart(mid) >= line.end) hi = mid;
      else lo = mid + 1;
    }
    keys.push(projected.slice(boundary, lo));
    boundary = lo;
  }
  return keys;
}

function markLines(marked: MarkedLine[], changes: readonly Change[], side: 'left' | 'right') {
  for (const change of changes) {
    for (const location of change.locations[side]) {
      if (location.kind !== 'textRange') continue;
      const { startOffset: start, endOffset: end } = location;
      // First line that ends after the range starts.
      let lo = 0;
      let hi = marked.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if ((marked[mid] as MarkedLine).line.end > start) hi = mid;
        else lo = mid + 1;
      }
      for (let i = lo; i < marked.length; i++) {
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

function sideLines(
  text: string,
  projection: TextProjection,
  changes: readonly Change[],
  side: 'left' | 'right',
) {
  const lines = splitLines(text);
  const keys = lineKeys(lines, projection);
  const marked = lines.map((line, i) => ({
    line,
    key: keys[i] as string,
    changed: false,
    ranges: [],
  }));
  markLines(marked, changes, side);
  return { lines, marked, missingBreak: lacksFinalBreak(text) };
}

export function profileRows(
  leftText: string,
  rightText: string,
  projections: { readonly left: TextProjection; readonly right: TextProjection },
  changes: readonly Change[],
  now: () => number = Date.now,
): TextDiffResult {
  const left = sideLines(leftText, projections.left, changes, 'left');
  const right = sideLines(rightText, projections.right, changes, 'right');
  const ids = internPair(
    left.marked.map((entry) => entry.key),
    right.marked.map((entry) => entry.key),
  );
  const outcome = myersDiff(ids.left, ids.right, {
    maxEditLength: MAX_ROW_EDIT_LENGTH,
    deadline: now() + ROW_ALIGNMENT_MS,
    now,
  });
  if (outcome.kind !== 'done') throw new TextRowAlignmentLimitError();
  const rows: DiffRow[] = [];
  forEachPair(outcome.runs, (l, r) => {
    const a = l === null ? null : (left.marked[l] as MarkedLine);
    const b = r === null ? null : (right.marked[r] as MarkedLine);
    const changed = (a?.changed ?? false) || (b?.changed ?? false);
    const type: DiffRowType = !changed ? 'equal' : a && b ? 'modified' : a ? 'removed' : 'added';
    rows.push({
      type,
      leftLineNo: l === null ? null : l + 1,
      rightLineNo: r === null ? null : r + 1,
      leftContent: a?.line.content ?? null,
      rightContent: b?.line.content ?? null,
      leftNoNewlineAtEof: l !== null && left.missingBreak && l === left.lines.length - 1,
      rightNoNewlineAtEof: r !== null && right.missingBreak && r === right.lines.length - 1,
      inlineRanges: { left: a?.ranges ?? [], right: b?.ranges ?? [] },
    });
  });
  return {
    lines: rows,
    stats: countRows(rows),
    leftEol: lineEndingKind(left.lines),
    rightEol: lineEndingKind(right.lines),
    leftNoNewlineAtEof: left.missingBreak,
    rightNoNewlineAtEof: right.missingBreak,
  };
}
