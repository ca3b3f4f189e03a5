import { commonLineEnds, joinLineEndings, type CommonEnds } from './core/commonEnds';
import { internGuidedPair, internPair, type InternedPair } from './core/intern';
import { lacksFinalBreak, splitHashedLines, splitLineContents } from './core/lines';
import { alignMatchable } from './core/matchableLines';
import { countRows, forEachPair } from './core/rows';
import { detectMovedBlocks } from './movedBlocks';
import type { DiffRow, DiffRowType, LineEndingKind, TextDiffResult } from './textDiffTypes';

// Plain mode: whole lines aligned by Myers' algorithm, optionally comparing
// lines with their whitespace runs collapsed, removed and added runs paired
// into modified rows. No edit-length or time limit in the worker: its time-out
// is the only bound there. Lines found on one side only are set aside before
// the search (they can never match), so its cost follows the lines that can.
// A common head and tail of whole lines are equal rows without any search or
// hashing, so nearly equal texts cost little more than reading them once.

const WHITESPACE_RUN = /\s+/g;

/** The key a line is compared by. */
export function plainLineKey(content: string, ignoreWhitespace: boolean): string {
  return ignoreWhitespace ? content.replace(WHITESPACE_RUN, ' ').trim() : content;
}

interface Side {
  /** Contents of the lines that take part (all of them, or none; see below). */
  readonly contents: readonly string[];
  readonly eol: LineEndingKind;
  readonly missingBreak: boolean;
}

interface Prepared {
  readonly left: Side;
  readonly right: Side;
  readonly ids: InternedPair;
}

function blankSingleLine(keys: readonly string[]): boolean {
  return keys.length === 1 && keys[0] === '';
}

/**
 * Splits both texts and interns their keys, taking the quickest route. With
 * `blankRule`, a side that is one blank line counts as empty when whitespace
 * is ignored (only right for a whole text, not for the middle of one).
 */
function prepare(
  leftText: string,
  rightText: string,
  ignoreWhitespace: boolean,
  blankRule: boolean,
): Prepared {
  if (!ignoreWhitespace) {
    const few = fewLines(leftText, rightText);
    if (few !== null) return few;
  }
  const leftLines = splitHashedLines(leftText);
  const leftMissing = lacksFinalBreak(leftText);
  const rightMissing = lacksFinalBreak(rightText);
  if (!ignoreWhitespace) {
    const hashed = { keys: leftLines.contents, hashes: leftLines.hashes, hash: leftLines.hash };
    const left = { contents: leftLines.contents, eol: leftLines.eol, missingBreak: leftMissing };
    const rightLines = splitLineContents(rightText);
    const right = {
      contents: rightLines.contents,
      eol: rightLines.eol,
      missingBreak: rightMissing,
    };
    return { left, right, ids: internGuidedPair(hashed, rightLines.contents, true) };
  }
  const rightLines = splitLineContents(rightText);
  const leftKeys = leftLines.contents.map((content) => plainLineKey(content, true));
  const rightKeys = rightLines.contents.map((content) => plainLineKey(content, true));
  // A side that is one blank line stands for no content when whitespace is ignored.
  const leftBlank = blankRule && blankSingleLine(leftKeys);
  const rightBlank = blankRule && blankSingleLine(rightKeys);
  return {
    left: {
      contents: leftBlank ? [] : leftLines.contents,
      eol: leftLines.eol,
      missingBreak: leftMissing,
    },
    right: {
      contents: rightBlank ? [] : rightLines.contents,
      eol: rightLines.eol,
      missingBreak: rightMissing,
    },
    ids: internPair(leftBlank ? [] : leftKeys, rightBlank ? [] : rightKeys),
  };
}

// Up to this many lines in all, lines are told apart by comparing them: a
// comparison stops at the first difference, where hashing reads every line
// whole (a single long line). At worst each line is compared with every other,
// a bounded multiple of the text's length.
const FEW_LINES = 64;

/** Both sides split and interned by direct comparison, or null when they hold many lines. */
function fewLines(leftText: string, rightText: string): Prepared | null {
  const leftLines = splitLineContents(leftText);
  if (leftLines.contents.length > FEW_LINES) return null;
  const rightLines = splitLineContents(rightText);
  if (leftLines.contents.length + rightLines.contents.length > FEW_LINES) return null;
  const distinct: string[] = [];
  const idOf = (line: string) => {
    const found = distinct.indexOf(line);
    if (found >= 0) return found;
    distinct.push(line);
    return distinct.length - 1;
  };
  return {
    left: {
      contents: leftLines.contents,
      eol: leftLines.eol,
      missingBreak: lacksFinalBreak(leftText),
    },
    right: {
      contents: rightLines.contents,
      eol: rightLines.eol,
      missingBreak: lacksFinalBreak(rightText),
    },
    ids: {
      left: Int32Array.from(leftLines.contents, idOf),
      right: Int32Array.from(rightLines.contents, idOf),
    },
  };
}

function plainRow(
  type: DiffRowType,
  left: Side,
  l: number | null,
  right: Side,
  r: number | null,
  offset: number,
): DiffRow {
  return {
    type,
    leftLineNo: l === null ? null : offset + l + 1,
    rightLineNo: r === null ? null : offset + r + 1,
    leftContent: l === null ? null : (left.contents[l] as string),
    rightContent: r === null ? null : (right.contents[r] as string),
    leftNoNewlineAtEof: l !== null && left.missingBreak && l === left.contents.length - 1,
    rightNoNewlineAtEof: r !== null && right.missingBreak && r === right.contents.length - 1,
  };
}

/** Equal rows of common lines, numbered from `leftFrom` and `rightFrom` (0-based). */
function pushEqualRows(
  rows: DiffRow[],
  contents: readonly string[],
  leftFrom: number,
  rightFrom: number,
  missingBreakAtLast: boolean,
): void {
  const last = contents.length - 1;
  for (let i = 0; i < contents.length; i++) {
    const content = contents[i] as string;
    const noBreak = missingBreakAtLast && i === last;
    rows.push({
      type: 'equal',
      leftLineNo: leftFrom + i + 1,
      rightLineNo: rightFrom + i + 1,
      leftContent: content,
      rightContent: content,
      leftNoNewlineAtEof: noBreak,
      rightNoNewlineAtEof: noBreak,
    });
  }
}

/**
 * The common head and tail to leave out of the search. A side that is all
 * whitespace keeps its own rule when whitespace is ignored, so it is left whole.
 */
function endsToTrim(leftText: string, rightText: string, ignoreWhitespace: boolean): CommonEnds {
  if (ignoreWhitespace && (leftText.trim() === '' || rightText.trim() === '')) {
    return { head: 0, tail: 0 };
  }
  return commonLineEnds(leftText, rightText);
}

export interface PlainDiffOptions {
  /** Look for moved blocks after the line diff. */
  readonly detectMoves?: boolean;
}

export function diffTextPlain(
  leftText: string,
  rightText: string,
  ignoreWhitespace: boolean,
  options: PlainDiffOptions = {},
): TextDiffResult {
  const result = diffTextPlainWithinBudget(
    leftText,
    rightText,
    ignoreWhitespace,
    Infinity,
    options,
  );
  // Without a budget the search always finishes.
  if (result === null) throw new Error('unbounded line alignment stopped early');
  return result;
}

/**
 * The plain diff, or null when the line alignment would take more than
 * `workBudget` units (diagonals visited plus line comparisons). Splitting and
 * row building are linear and not counted.
 */
export function diffTextPlainWithinBudget(
  leftText: string,
  rightText: string,
  ignoreWhitespace: boolean,
  workBudget: number,
  options: PlainDiffOptions = {},
): TextDiffResult | null {
  const ends = endsToTrim(leftText, rightText, ignoreWhitespace);
  const trimmed = ends.head > 0 || ends.tail > 0;
  const { left, right, ids } = prepare(
    trimmed ? leftText.slice(ends.head, leftText.length - ends.tail) : leftText,
    trimmed ? rightText.slice(ends.head, rightText.length - ends.tail) : rightText,
    ignoreWhitespace,
    !trimmed,
  );
  const outcome = alignMatchable(
    ids.left,
    ids.right,
    Number.isFinite(workBudget) ? { workBudget } : {},
  );
  if (outcome.kind !== 'done') return null;
  const head = ends.head > 0 ? splitLineContents(leftText.slice(0, ends.head)) : null;
  const tail = ends.tail > 0 ? splitLineContents(leftText.slice(-ends.tail)) : null;
  const headCount = head?.contents.length ?? 0;
  const leftMissing = lacksFinalBreak(leftText);
  const rightMissing = lacksFinalBreak(rightText);
  const rows: DiffRow[] = [];
  if (head !== null) {
    const whole = left.contents.length === 0 && right.contents.length === 0 && tail === null;
    pushEqualRows(rows, head.contents, 0, 0, whole && leftMissing);
  }
  forEachPair(outcome.runs, (l, r, aligned) => {
    const type = aligned ? 'equal' : l === null ? 'added' : r === null ? 'removed' : 'modified';
    rows.push(plainRow(type, left, l, right, r, headCount));
  });
  if (tail !== null) {
    const leftFrom = headCount + left.contents.length;
    const rightFrom = headCount + right.contents.length;
    pushEqualRows(rows, tail.contents, leftFrom, rightFrom, leftMissing);
  }
  const eolOf = (middle: LineEndingKind) =>
    joinLineEndings([head?.eol ?? 'none', middle, tail?.eol ?? 'none']);
  const result: TextDiffResult = {
    lines: rows,
    stats: countRows(rows),
    leftEol: eolOf(left.eol),
    rightEol: eolOf(right.eol),
    leftNoNewlineAtEof: leftMissing,
    rightNoNewlineAtEof: rightMissing,
  };
  if (options.detectMoves !== true) return result;
  // The ids the alignment compared are the keys; changed lines all lie past the common head.
  const movedBlocks = detectMovedBlocks(
    rows,
    (lineNo) => ids.left[lineNo - 1 - headCount] as number,
    (lineNo) => ids.right[lineNo - 1 - headCount] as number,
  );
  return { ...result, movedBlocks };
}
