import { diffTextPlainWithinBudget } from '../plainDiff';
import type { TextDiffResult } from '../textDiffTypes';
import type { TextDiffPayload } from './textDiffJob';

// The main thread may compare a tab's first pair itself, but only while the
// line alignment stays cheap: a pair of ordinary size can still need a long
// search (many lines drawn from a few distinct ones), which would freeze the
// window. The attempt counts its work and gives up past a budget, so the
// caller can hand the pair to the worker as if it were large.

/**
 * Work the main-thread attempt may spend on the line alignment, in diagonals
 * visited plus line comparisons of the search. Ten million units take about
 * 50–90 ms on a desktop machine. Lines that occur on one side only cost the
 * search nothing, and an 8,000-line source file with a tenth of its lines
 * replaced by lines found elsewhere in it needs about 1.2 million; 50,000
 * lines drawn from two distinct lines need hundreds of millions.
 */
export const MAIN_THREAD_WORK_BUDGET = 10_000_000;

/**
 * The result of a plain comparison, or null when it would exceed `budget`
 * work units (and for every profile run, which always belongs to the worker).
 */
export function runTextDiffWithinBudget(
  payload: TextDiffPayload,
  budget: number = MAIN_THREAD_WORK_BUDGET,
): TextDiffResult | null {
  if (payload.profile !== undefined) return null;
  return diffTextPlainWithinBudget(
    payload.leftText,
    payload.rightText,
    payload.ignoreWhitespace,
    budget,
    { detectMoves: payload.detectMoves === true },
  );
}
