import { internGuidedPair, internPair, type InternedPair } from './core/intern';
import { lacksFinalBreak, splitHashedLines, splitLineContents } from './core/lines';
import { alignMatchable } from './core/matchableLines';
import { countRows, forEachPair } from './core/rows';
import type { DiffRow, DiffRowType, LineEndingKind, TextDiffResult } from './textDiffTypes';

// Plain mode: whole lines aligned by Myers' algorithm, optionally comparing
// lines with their whitespace runs collapsed, removed and added runs paired
// into modified rows. No edit-length or time limit in the worker: its time-out
// is the only bound there. Lines found on one side only are set aside before
// the search (they can never match), so its cost follows the lines that can.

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

/** Splits both texts and interns their keys, taking the quickest route. */
function prepare(leftText: string, rightText: string, ignoreWhitespace: boolean): Prepared {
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
  const leftBlank = blankSingleLine(leftKeys);
  const rightBlank = blankSingleLine(rightKeys);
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

function plainRow(
  type: DiffRowType,
  left: Side,
  l: number | null,
  right: Side,
  r: number | null,
): DiffRow {
  return {
    type,
    leftLineNo: l === null ? null : l + 1,
    rightLineNo: r === null ? null : r + 1,
    leftContent: l === null ? null : (left.contents[l] as string),
    rightContent: r === null ? null : (right.contents[r] as string),
    leftNoNewlineAtEof: l !== null && left.missingBreak && l === left.contents.length - 1,
    rightNoNewlineAtEof: r !== null && right.missingBreak && r === right.contents.length - 1,
  };
}

export function diffTextPlain(
  leftText: string,
  rightText: string,
  ignoreWhitespace: boolean,
): TextDiffResult {
  const result = diffTextPlainWithinBudget(leftText, rightText, ignoreWhitespace, Infinity);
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
): TextDiffResult | null {
  const { left, right, ids } = prepare(leftText, rightText, ignoreWhitespace);
  const outcome = alignMatchable(
    ids.left,
    ids.right,
    Number.isFinite(workBudget) ? { workBudget } : {},
  );
  if (outcome.kind !== 'done') return null;
  const rows: DiffRow[] = [];
  forEachPair(outcome.runs, (l, r, aligned) => {
    const type = aligned ? 'equal' : l === null ? 'added' : r === null ? 'removed' : 'modified';
    rows.push(plainRow(type, left, l, right, r));
  });
  return {
    lines: rows,
    stats: countRows(rows),
    leftEol: left.eol,
    rightEol: right.eol,
    leftNoNewlineAtEof: left.missingBreak,
    rightNoNewlineAtEof: right.missingBreak,
  };
}
