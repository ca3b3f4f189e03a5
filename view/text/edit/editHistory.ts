// One undo history for both sides of a comparison, across typing and copied
// changes. An entry is a splice of one side's text (where, what went, what
// came), so a long text costs only what changed; undoing applies the splice
// backwards. Plain immutable data: every operation returns a new history.

import type { Side } from '../../contract/enums';
import type { PairTexts } from './copyChange';

export interface Splice {
  /** UTF-16 offset of the change. */
  readonly at: number;
  readonly removed: string;
  readonly inserted: string;
}

export interface HistoryEntry {
  readonly side: Side;
  readonly splice: Splice;
}

export interface EditHistory {
  readonly undo: readonly HistoryEntry[];
  readonly redo: readonly HistoryEntry[];
}

export const EMPTY_HISTORY: EditHistory = { undo: [], redo: [] };

/** Older steps past this many are dropped. */
export const MAX_HISTORY = 500;

/** The one splice that turns `before` into `after` (common start and end kept). */
export function spliceBetween(before: string, after: string): Splice | null {
  if (before === after) return null;
  const limit = Math.min(before.length, after.length);
  let start = 0;
  while (start < limit && before.charCodeAt(start) === after.charCodeAt(start)) start += 1;
  let end = 0;
  while (
    end < limit - start &&
    before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)
  ) {
    end += 1;
  }
  // Never split a surrogate pair between the kept and the changed part.
  if (start > 0 && isHighSurrogate(before.charCodeAt(start - 1))) start -= 1;
  if (end > 0 && isLowSurrogate(before.charCodeAt(before.length - end))) end -= 1;
  return {
    at: start,
    removed: before.slice(start, before.length - end),
    inserted: after.slice(start, after.length - end),
  };
}

const isHighSurrogate = (c: number) => c >= 0xd800 && c <= 0xdbff;
const isLowSurrogate = (c: number) => c >= 0xdc00 && c <= 0xdfff;

export function applySplice(text: string, s: Splice): string {
  return text.slice(0, s.at) + s.inserted + text.slice(s.at + s.removed.length);
}

function reversed(s: Splice): Splice {
  return { at: s.at, removed: s.inserted, inserted: s.removed };
}

function sideText(texts: PairTexts, side: Side): string {
  return side === 'left' ? texts.left : texts.right;
}

function withSide(texts: PairTexts, side: Side, text: string): PairTexts {
  return side === 'left' ? { left: text, right: texts.right } : { left: texts.left, right: text };
}

/** Records that `side` went from `before` to `after`; the redo steps are gone. */
export function recordEdit(
  history: EditHistory,
  side: Side,
  before: string,
  after: string,
): EditHistory {
  const splice = spliceBetween(before, after);
  if (splice === null) return history;
  const undo = [...history.undo, { side, splice }];
  return { undo: undo.length > MAX_HISTORY ? undo.slice(-MAX_HISTORY) : undo, redo: [] };
}

export interface Stepped {
  readonly history: EditHistory;
  readonly texts: PairTexts;
  readonly side: Side;
}

/**
 * The last step taken back, or null when there is none or the side's text
 * no longer holds what the step wrote (it was changed outside the history).
 */
export function undoStep(history: EditHistory, texts: PairTexts): Stepped | null {
  const entry = history.undo[history.undo.length - 1];
  if (!entry) return null;
  const text = sideText(texts, entry.side);
  const { splice } = entry;
  if (text.slice(splice.at, splice.at + splice.inserted.length) !== splice.inserted) return null;
  return {
    history: { undo: history.undo.slice(0, -1), redo: [...history.redo, entry] },
    texts: withSide(texts, entry.side, applySplice(text, reversed(splice))),
    side: entry.side,
  };
}

export function redoStep(history: EditHistory, texts: PairTexts): Stepped | null {
  const entry = history.redo[history.redo.length - 1];
  if (!entry) return null;
  const text = sideText(texts, entry.side);
  const { splice } = entry;
  if (text.slice(splice.at, splice.at + splice.removed.length) !== splice.removed) return null;
  return {
    history: { undo: [...history.undo, entry], redo: history.redo.slice(0, -1) },
    texts: withSide(texts, entry.side, applySplice(text, splice)),
    side: entry.side,
  };
}
