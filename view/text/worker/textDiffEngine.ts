import type { ComparisonProfile, TabJobEngineParts } from '../../contract';
import { textDiffResultSchema, textDiffSummarySchema } from '../textDiffSchema';
import { EMPTY_TEXT_DIFF_RESULT, type TextDiffResult } from '../textDiffTypes';
import { runTextDiffWithinBudget } from './textDiffBudget';
import type { TextDiffPayload } from './textDiffJob';
import { unpackRows } from './packedResult';
import { knownWidestLineColumns } from '../presentation/lineWidth';

// The text diff as a per-tab engine: what a tab asks of it, when the first
// answer is computed right here, and how a worker's answer is checked.
//
// - A tab's first result is computed on the main thread when no profile is
//   applied, both texts together hold at most 200000 code units (1500000
//   after an edit in the diff, so the rows follow it at once) and the
//   alignment stays within the main thread's work budget; everything else
//   (later input changes, every profile run) goes to a fresh
//   `text-diff` worker with a 120000 ms time-out.
// - The profile key is the profile's JSON, ":" and a run counter that the
//   user's "re-compare" increments, so re-comparing runs again on purpose.

export const MAIN_THREAD_MAX_CODE_UNITS = 200000;
/**
 * After an edit in the diff the rows should follow at once: a pair of about
 * 10,000 lines of code each is compared here (the work budget still sends a
 * costly alignment to the worker).
 */
export const EDIT_MAIN_THREAD_MAX_CODE_UNITS = 1_500_000;
export const TEXT_DIFF_TIMEOUT_MS = 120000;

/** What a tab hands the text diff: the one request type of the text path. */
export interface TextDiffRequest {
  readonly leftText: string;
  readonly rightText: string;
  readonly ignoreWhitespace: boolean;
  /** The applied profile, or null for plain mode. */
  readonly profile: ComparisonProfile | null;
  /** Incremented by the user's re-comparison with the applied profile. */
  readonly runCounter: number;
  /**
   * A side was edited where it is compared: a small pair is compared again
   * right here, so the rows follow the edit at once.
   */
  readonly edited?: boolean;
  /** Look for moved blocks after the line diff. */
  readonly detectMoves?: boolean;
}

export function textDiffProfileKey(profile: ComparisonProfile | null, runCounter: number) {
  return profile === null ? null : `${JSON.stringify(profile)}:${runCounter}`;
}

export function sameTextDiffRequest(a: TextDiffRequest, b: TextDiffRequest): boolean {
  return (
    a.leftText === b.leftText &&
    a.rightText === b.rightText &&
    a.ignoreWhitespace === b.ignoreWhitespace &&
    (a.detectMoves === true) === (b.detectMoves === true) &&
    textDiffProfileKey(a.profile, a.runCounter) === textDiffProfileKey(b.profile, b.runCounter)
  );
}

/** True when a tab's first comparison may run on the main thread. */
export function runsOnMainThread(request: TextDiffRequest, firstResult: boolean): boolean {
  if (request.profile !== null) return false;
  const size = request.leftText.length + request.rightText.length;
  if (request.edited === true) return size <= EDIT_MAIN_THREAD_MAX_CODE_UNITS;
  return firstResult && size <= MAIN_THREAD_MAX_CODE_UNITS;
}

export function textDiffPayload(request: TextDiffRequest): TextDiffPayload {
  const { leftText, rightText, ignoreWhitespace, profile } = request;
  const moves = request.detectMoves === true ? { detectMoves: true } : {};
  return profile === null
    ? { leftText, rightText, ignoreWhitespace, ...moves }
    : { leftText, rightText, ignoreWhitespace, profile, ...moves };
}

/** Checks a worker's result whole (rows, stats, evidence) before it is shown. */
export function readTextDiffResult(value: unknown): TextDiffResult {
  const parsed = textDiffResultSchema.safeParse(value);
  if (!parsed.success) {
    const first = parsed.error.issues[0];
    const where = first ? `${first.path.join('.')}: ${first.message}` : '';
    throw new TypeError(`text diff result is malformed (${where})`);
  }
  return parsed.data;
}

/**
 * Checks a worker's result in the columns it travels in (packedResult.ts)
 * and makes its rows: the same checks as for a result of rows, without
 * decoding an object per row on the way.
 */
export function readPackedTextDiffResult(value: unknown): TextDiffResult {
  if (typeof value !== 'object' || value === null || !('packedRows' in value)) {
    throw new TypeError('text diff result is malformed (packedRows: 行の列がありません)');
  }
  const { packedRows, widestColumns, ...rest } = value as Record<string, unknown>;
  const lines = unpackRows(packedRows);
  if (typeof widestColumns !== 'number' || !Number.isInteger(widestColumns) || widestColumns < 0) {
    throw new TypeError('text diff result is malformed (widestColumns: 0以上の整数ではありません)');
  }
  const parsed = textDiffSummarySchema(lines).safeParse(rest);
  if (!parsed.success) {
    const first = parsed.error.issues[0];
    const where = first ? `${first.path.join('.')}: ${first.message}` : '';
    throw new TypeError(`text diff result is malformed (${where})`);
  }
  knownWidestLineColumns(lines, widestColumns);
  return { ...parsed.data, lines };
}

/** The engine but its worker, which `view/workers` hands to it. */
export const textDiffEngineParts: TabJobEngineParts<TextDiffRequest, TextDiffResult> = {
  kind: 'text-diff',
  timeoutMs: TEXT_DIFF_TIMEOUT_MS,
  empty: EMPTY_TEXT_DIFF_RESULT,
  sameRequest: sameTextDiffRequest,
  payload: textDiffPayload,
  readResult: readPackedTextDiffResult,
  // Past its work budget the main-thread attempt gives the pair to the worker.
  runHere: (request, firstResult) =>
    runsOnMainThread(request, firstResult)
      ? (runTextDiffWithinBudget(textDiffPayload(request)) ?? undefined)
      : undefined,
  failedCode: 'TEXT_DIFF_FAILED',
};
