import type { LexicalToken } from './lexicalTokens';
import { matcherDetails, WORD_COMPONENT_VERSION } from './matcherDetails';
import {
  textRange,
  type TextChangeDraft,
  type TextChangeKind,
  type TextPrecisionStrategy,
  type TextRange,
} from './strategyTypes';
import { changeSummary } from './summaries';
import { WordBudget } from './wordBudget';
import { alignWords, type TokenSpan } from './wordSpans';

// Word precision: every span of differing lexical tokens is one change.

function tokenRange(tokens: readonly LexicalToken[], start: number, end: number): TextRange[] {
  if (start === end) return [];
  return [
    textRange(
      (tokens[start] as LexicalToken).startOffset,
      (tokens[end - 1] as LexicalToken).endOffset,
    ),
  ];
}

/** A change from explicit ranges of the two texts (each side at most one range). */
export function draftOf(
  leftText: string,
  rightText: string,
  left: readonly TextRange[],
  right: readonly TextRange[],
  strategy: 'word' | 'character',
): TextChangeDraft {
  const kind: TextChangeKind =
    left.length > 0 && right.length > 0 ? 'modified' : left.length > 0 ? 'removed' : 'added';
  const sliceOf = (text: string, ranges: readonly TextRange[]) =>
    ranges.length === 0
      ? null
      : text.slice(
          (ranges[0] as TextRange).startOffset,
          (ranges[ranges.length - 1] as TextRange).endOffset,
        );
  const before = sliceOf(leftText, left);
  const after = sliceOf(rightText, right);
  return {
    kind,
    locations: { left, right },
    summary: changeSummary(before, after),
    beforeSummary: before,
    afterSummary: after,
    confidence: 1,
    details: matcherDetails(strategy),
    extensions: {},
  };
}

/** Word changes of two texts on a budget that the caller may share. */
export function compareWords(left: string, right: string, budget: WordBudget): TextChangeDraft[] {
  if (left === right) return [];
  const alignment = alignWords(left, right, budget, 'word');
  return alignment.spans.map((span: TokenSpan) => {
    budget.change();
    return draftOf(
      left,
      right,
      tokenRange(alignment.left, span.leftStart, span.leftEnd),
      tokenRange(alignment.right, span.rightStart, span.rightEnd),
      'word',
    );
  });
}

export const wordStrategy: TextPrecisionStrategy = {
  id: 'word',
  componentVersion: WORD_COMPONENT_VERSION,
  compare: (left, right) => compareWords(left, right, new WordBudget()),
};
