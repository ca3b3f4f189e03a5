import type { JsonObject } from '../../contract';
import { SMART_COMPONENT_VERSION, SMART_LINE_ALIGNMENT_LABEL } from './matcherDetails';
import { TextMatcherResourceLimitError } from './precisionErrors';
import { smartLines, type SmartLine } from './smartLines';
import { alignMiddle, MAX_LINE_EDIT_LENGTH, RunState, type Operation } from './smartOperations';
import type { TextChangeDraft, TextPrecisionStrategy, TextRange } from './strategyTypes';
import { WordBudget } from './wordBudget';
import { compareWords } from './wordStrategy';

// Smart precision: lines first, words within them. The line operations
// (smartOperations) are balanced for their line breaks and then each is
// compared word by word, all on one shared word budget.

function sliceText(text: string, start: number, end: number): string {
  return text.slice(start, end);
}

/** The break at the end of [start, end) of a side, or '' (no range: null). */
function trailingBreak(lines: readonly SmartLine[], start: number, end: number): string | null {
  if (start === end) return null;
  let lo = 0;
  let hi = lines.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const line = lines[mid] as SmartLine;
    if (line.end === end) return line.lineBreak;
    if (line.end < end) lo = mid + 1;
    else hi = mid - 1;
  }
  return '';
}

function balanceBreaks(
  operations: Operation[],
  left: readonly SmartLine[],
  right: readonly SmartLine[],
  leftText: string,
  rightText: string,
): Operation[] {
  const leftBreaks: string[] = [];
  const rightBreaks: string[] = [];
  for (const op of operations) {
    const l = trailingBreak(left, op.leftStart, op.leftEnd);
    const r = trailingBreak(right, op.rightStart, op.rightEnd);
    if (l !== null) leftBreaks.push(l);
    if (r !== null) rightBreaks.push(r);
  }
  const same =
    leftBreaks.length === rightBreaks.length && leftBreaks.every((b, i) => b === rightBreaks[i]);
  if (same) {
    const trimmed = operations
      .map((op) => ({
        ...op,
        leftEnd: op.leftEnd - (trailingBreak(left, op.leftStart, op.leftEnd) ?? '').length,
        rightEnd: op.rightEnd - (trailingBreak(right, op.rightStart, op.rightEnd) ?? '').length,
      }))
      .filter(
        (op) =>
          sliceText(leftText, op.leftStart, op.leftEnd) !==
          sliceText(rightText, op.rightStart, op.rightEnd),
      );
    return trimmed.length > 0 || leftText === rightText ? trimmed : operations;
  }
  const result = operations.map((op) => ({ ...op }));
  for (let k = 0; k + 1 < result.length; k++) {
    const op = result[k] as Operation;
    const next = result[k + 1] as Operation;
    if (op.kind !== 'paired' || next.kind === 'paired') continue;
    const l = trailingBreak(left, op.leftStart, op.leftEnd) ?? '';
    const r = trailingBreak(right, op.rightStart, op.rightEnd) ?? '';
    if ((l === '') === (r === '')) continue;
    // The break moves to the one-sided operation on its own side, when adjacent.
    if (next.kind === 'removed' && l !== '' && next.leftStart === op.leftEnd) {
      op.leftEnd -= l.length;
      next.leftStart -= l.length;
    } else if (next.kind === 'added' && r !== '' && next.rightStart === op.rightEnd) {
      op.rightEnd -= r.length;
      next.rightStart -= r.length;
    }
  }
  return result;
}

function shift(ranges: readonly TextRange[], by: number): TextRange[] {
  return ranges.map((range) => ({
    kind: 'textRange',
    startOffset: range.startOffset + by,
    endOffset: range.endOffset + by,
  }));
}

export function compareSmart(leftText: string, rightText: string): TextChangeDraft[] {
  const left = smartLines(leftText, 'left');
  const right = smartLines(rightText, 'right');
  if (Math.abs(left.length - right.length) > MAX_LINE_EDIT_LENGTH) {
    throw new TextMatcherResourceLimitError(
      'smartLineEditDistance',
      Math.abs(left.length - right.length),
      MAX_LINE_EDIT_LENGTH,
    );
  }
  if (leftText === rightText) return [];
  const state = new RunState(left, right);
  let prefix = 0;
  while (
    prefix < left.length &&
    prefix < right.length &&
    left[prefix]?.content === right[prefix]?.content
  ) {
    state.anchor(prefix, prefix);
    prefix++;
  }
  let leftEnd = left.length;
  let rightEnd = right.length;
  const suffix: [number, number][] = [];
  while (
    leftEnd > prefix &&
    rightEnd > prefix &&
    left[leftEnd - 1]?.content === right[rightEnd - 1]?.content
  ) {
    leftEnd--;
    rightEnd--;
    suffix.push([leftEnd, rightEnd]);
  }
  if (leftEnd > prefix || rightEnd > prefix) alignMiddle(state, prefix, leftEnd, rightEnd);
  for (const [i, j] of suffix.reverse()) state.anchor(i, j);
  const operations = balanceBreaks(state.operations, left, right, leftText, rightText);
  const budget = new WordBudget();
  const drafts: TextChangeDraft[] = [];
  for (const op of operations) {
    const a = leftText.slice(op.leftStart, op.leftEnd);
    const b = rightText.slice(op.rightStart, op.rightEnd);
    if (a === b) continue;
    const changes = compareWords(a, b, budget);
    if (changes.length === 0) throw new Error('a changed smart operation yielded no change');
    const smart: JsonObject = {
      lineAlignment: SMART_LINE_ALIGNMENT_LABEL,
      pairing: op.pairing,
      similarityMilli: op.similarityMilli,
    };
    for (const change of changes) {
      const details = change.details as { matcher: JsonObject };
      drafts.push({
        ...change,
        locations: {
          left: shift(change.locations.left, op.leftStart),
          right: shift(change.locations.right, op.rightStart),
        },
        details: { matcher: details.matcher, extensions: { smart } },
      });
    }
  }
  return drafts;
}

export const smartStrategy: TextPrecisionStrategy = {
  id: 'smart',
  componentVersion: SMART_COMPONENT_VERSION,
  compare: compareSmart,
};
