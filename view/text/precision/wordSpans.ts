import { internPair } from '../core/intern';
import { myersDiff, type EditRun } from '../core/myers';
import { lexicalTokens, type LexicalToken } from './lexicalTokens';
import { TextMatcherResourceLimitError, TextTokenizationLimitError } from './precisionErrors';
import { WORD_MAX_EDIT_LENGTH, WORD_MAX_TOKENS, type WordBudget } from './wordBudget';

// The steps shared by the word strategy and the character strategy's coarse
// pass: tokenise, skip the common prefix and suffix, align the middles
// (positionally for runs of symbols, else by Myers, forwards and backwards),
// cut the result into spans and trim line breaks off their ends.

/** Token index ranges of one span; an empty range is an absent side. */
export interface TokenSpan {
  readonly leftStart: number;
  readonly leftEnd: number;
  readonly rightStart: number;
  readonly rightEnd: number;
  /** Band radius for the character alignment, when the span came from a fallback. */
  readonly radius: number | null;
}

export interface WordAlignment {
  readonly left: readonly LexicalToken[];
  readonly right: readonly LexicalToken[];
  readonly spans: readonly TokenSpan[];
}

export type SpanMode = 'word' | 'character';

// Distinct differing symbols the character pass tracks to prove a positional
// comparison optimal.
const MAX_POSITIONAL_KEYS = 100000;

function tokensOf(text: string, side: 'left' | 'right'): LexicalToken[] {
  try {
    return lexicalTokens(text, WORD_MAX_TOKENS);
  } catch (error) {
    if (error instanceof TextTokenizationLimitError && error.limit === 'lexicalTokens') {
      const limit = side === 'left' ? 'wordLeftLexicalTokens' : 'wordRightLexicalTokens';
      throw new TextMatcherResourceLimitError(limit, error.actual, error.maximum);
    }
    throw error;
  }
}

function lineBreakTexts(tokens: readonly LexicalToken[]): string[] {
  return tokens.filter((token) => token.kind === 'lineBreak').map((token) => token.text);
}

function sameSequence(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((text, i) => text === b[i]);
}

/** Runs of differing positions of two equally long middles. */
function positionalSpans(
  left: readonly LexicalToken[],
  right: readonly LexicalToken[],
  from: number,
  to: number,
): TokenSpan[] {
  const spans: TokenSpan[] = [];
  let start = -1;
  for (let i = from; i <= to; i++) {
    const differs = i < to && (left[i] as LexicalToken).text !== (right[i] as LexicalToken).text;
    if (differs && start < 0) start = i;
    if (!differs && start >= 0) {
      spans.push({ leftStart: start, leftEnd: i, rightStart: start, rightEnd: i, radius: null });
      start = -1;
    }
  }
  return spans;
}

/**
 * Positional comparison is provably optimal when the differing symbols on
 * the left are, as a multiset, the differing symbols on the right.
 */
function positionalIsOptimal(
  left: readonly LexicalToken[],
  right: readonly LexicalToken[],
  from: number,
  to: number,
): { optimal: boolean; differing: number } {
  const balance = new Map<string, number>();
  let differing = 0;
  let tracked = true;
  for (let i = from; i < to; i++) {
    const a = (left[i] as LexicalToken).text;
    const b = (right[i] as LexicalToken).text;
    if (a === b) continue;
    differing++;
    if (!tracked) continue;
    balance.set(a, (balance.get(a) ?? 0) + 1);
    balance.set(b, (balance.get(b) ?? 0) - 1);
    if (balance.size > MAX_POSITIONAL_KEYS) tracked = false;
  }
  const optimal = tracked && [...balance.values()].every((count) => count === 0);
  return { optimal, differing };
}

function runsOf(
  left: Int32Array,
  right: Int32Array,
  budget: WordBudget,
  lengthDifference: number,
): EditRun[] {
  const outcome = myersDiff(left, right, {
    maxEditLength: WORD_MAX_EDIT_LENGTH,
    onComparisons: (count) => budget.compare(count),
  });
  if (outcome.kind === 'done') return outcome.runs;
  throw new TextMatcherResourceLimitError(
    'editDistance',
    Math.max(WORD_MAX_EDIT_LENGTH + 1, lengthDifference),
    WORD_MAX_EDIT_LENGTH,
  );
}

/** Equal tokens that are not line breaks, kept by an alignment. */
function equalWords(runs: readonly EditRun[], tokens: readonly LexicalToken[], offset: number) {
  let count = 0;
  for (const run of runs) {
    if (run.op !== 'equal') continue;
    for (let i = 0; i < run.length; i++) {
      if ((tokens[offset + run.leftStart + i] as LexicalToken).kind !== 'lineBreak') count++;
    }
  }
  return count;
}

/** Runs of the reversed sequences, turned back into forward runs. */
function unreverse(runs: readonly EditRun[], leftLength: number, rightLength: number): EditRun[] {
  return runs
    .map((run) => ({
      op: run.op,
      leftStart:
        run.op === 'insert' ? leftLength - run.leftStart : leftLength - run.leftStart - run.length,
      rightStart:
        run.op === 'delete'
          ? rightLength - run.rightStart
          : rightLength - run.rightStart - run.length,
      length: run.length,
    }))
    .reverse();
}

function spansOfRuns(runs: readonly EditRun[], offset: number): TokenSpan[] {
  const spans: TokenSpan[] = [];
  let open: { leftStart: number; leftEnd: number; rightStart: number; rightEnd: number } | null =
    null;
  for (const run of runs) {
    if (run.op === 'equal') {
      if (open !== null) spans.push({ ...open, radius: null });
      open = null;
      continue;
    }
    if (open === null) {
      open = {
        leftStart: offset + run.leftStart,
        leftEnd: offset + run.leftStart,
        rightStart: offset + run.rightStart,
        rightEnd: offset + run.rightStart,
      };
    }
    if (run.op === 'delete') open.leftEnd = offset + run.leftStart + run.length;
    else open.rightEnd = offset + run.rightStart + run.length;
  }
  if (open !== null) spans.push({ ...open, radius: null });
  return spans;
}

function alignMiddles(
  left: readonly LexicalToken[],
  right: readonly LexicalToken[],
  prefix: number,
  leftEnd: number,
  rightEnd: number,
  budget: WordBudget,
  breaksEqual: boolean,
): TokenSpan[] {
  const leftMiddle = left.slice(prefix, leftEnd);
  const rightMiddle = right.slice(prefix, rightEnd);
  const ids = internPair(
    leftMiddle.map((token) => token.text),
    rightMiddle.map((token) => token.text),
  );
  const difference = Math.abs(leftMiddle.length - rightMiddle.length);
  let runs = runsOf(ids.left, ids.right, budget, difference);
  const hasBreak = (tokens: readonly LexicalToken[]) => tokens.some((t) => t.kind === 'lineBreak');
  if (breaksEqual && hasBreak(leftMiddle) && hasBreak(rightMiddle)) {
    const reversed = unreverse(
      runsOf(ids.left.slice().reverse(), ids.right.slice().reverse(), budget, difference),
      leftMiddle.length,
      rightMiddle.length,
    );
    if (equalWords(reversed, left, prefix) > equalWords(runs, left, prefix)) runs = reversed;
  }
  return spansOfRuns(runs, prefix);
}

function isBreak(tokens: readonly LexicalToken[], index: number): boolean {
  return (tokens[index] as LexicalToken).kind === 'lineBreak';
}

/** Line breaks at the ends of a side's range: [leading end, trailing start). */
function breakTrim(tokens: readonly LexicalToken[], start: number, end: number): [number, number] {
  let from = start;
  while (from < end && isBreak(tokens, from)) from++;
  let to = end;
  while (to > from && isBreak(tokens, to - 1)) to--;
  return [from, to];
}

function trimmedBreaks(tokens: readonly LexicalToken[], start: number, end: number): string[] {
  const [from, to] = breakTrim(tokens, start, end);
  const texts: string[] = [];
  for (let i = start; i < from; i++) texts.push((tokens[i] as LexicalToken).text);
  for (let i = to; i < end; i++) texts.push((tokens[i] as LexicalToken).text);
  return texts;
}

/**
 * When the line breaks at the ends of all spans pair up across the sides,
 * they are no change of their own: trim them, dropping spans left empty.
 */
function trimBreaks(
  spans: readonly TokenSpan[],
  left: readonly LexicalToken[],
  right: readonly LexicalToken[],
): readonly TokenSpan[] {
  const leftBreaks = spans.flatMap((s) => trimmedBreaks(left, s.leftStart, s.leftEnd));
  const rightBreaks = spans.flatMap((s) => trimmedBreaks(right, s.rightStart, s.rightEnd));
  if (!sameSequence(leftBreaks, rightBreaks)) return spans;
  const trimmed: TokenSpan[] = [];
  for (const span of spans) {
    const [leftStart, leftEnd] = breakTrim(left, span.leftStart, span.leftEnd);
    const [rightStart, rightEnd] = breakTrim(right, span.rightStart, span.rightEnd);
    if (leftStart === leftEnd && rightStart === rightEnd) continue;
    trimmed.push({ leftStart, leftEnd, rightStart, rightEnd, radius: span.radius });
  }
  return trimmed.length > 0 ? trimmed : spans;
}

export function alignWords(
  leftText: string,
  rightText: string,
  budget: WordBudget,
  mode: SpanMode,
): WordAlignment {
  const left = tokensOf(leftText, 'left');
  const right = tokensOf(rightText, 'right');
  const breaksEqual = sameSequence(lineBreakTexts(left), lineBreakTexts(right));
  let prefix = 0;
  while (
    prefix < left.length &&
    prefix < right.length &&
    (left[prefix] as LexicalToken).text === (right[prefix] as LexicalToken).text
  ) {
    prefix++;
  }
  let leftEnd = left.length;
  let rightEnd = right.length;
  while (
    leftEnd > prefix &&
    rightEnd > prefix &&
    (left[leftEnd - 1] as LexicalToken).text === (right[rightEnd - 1] as LexicalToken).text
  ) {
    leftEnd--;
    rightEnd--;
  }
  const middle = leftEnd - prefix;
  const onlySymbols =
    middle > 0 &&
    middle === rightEnd - prefix &&
    left.slice(prefix, leftEnd).every((token) => token.kind === 'other') &&
    right.slice(prefix, rightEnd).every((token) => token.kind === 'other');
  let spans: TokenSpan[];
  if (onlySymbols) {
    budget.compare(middle);
    const proof = mode === 'character' ? positionalIsOptimal(left, right, prefix, leftEnd) : null;
    spans =
      proof === null || proof.optimal
        ? positionalSpans(left, right, prefix, leftEnd)
        : [
            {
              leftStart: prefix,
              leftEnd,
              rightStart: prefix,
              rightEnd,
              radius: proof.differing,
            },
          ];
  } else if (leftEnd === prefix && rightEnd === prefix) {
    spans = [];
  } else {
    spans = alignMiddles(left, right, prefix, leftEnd, rightEnd, budget, breaksEqual);
  }
  return { left, right, spans: breaksEqual ? trimBreaks(spans, left, right) : spans };
}
