import { graphemeSegments } from 'unicode-segmenter/grapheme';
import { codePointLength, splitsSurrogatePair } from './characters';
import type { CompiledPattern, CompiledRule } from './compileRules';
import { formatDate, matchedDate } from './dateRule';
import { TextProjectionLimitError } from './projectionErrors';
import { expandReplacement } from './regexReplacement';
import { StepBuilder, type StepOutput } from './segments';

// The rule-driven steps of a projection: normalization rules, then the
// masking of ignored spans. Every replacement they make is a forced segment,
// so a change inside rewritten text maps to the whole original stretch.

export const MAX_NORMALIZATION_REPLACEMENTS = 1000000;
export const MAX_PATTERN_MATCHES = 1000000;

/** Replacements made by the rules of one text, bounded in all. */
export class ReplacementBudget {
  private used = 0;

  take(count: number): void {
    this.used += count;
    if (this.used > MAX_NORMALIZATION_REPLACEMENTS) {
      throw new TextProjectionLimitError(
        'normalizationReplacements',
        this.used,
        MAX_NORMALIZATION_REPLACEMENTS,
      );
    }
  }
}

/** Moves a search past an empty match by one code point. */
function stepPastEmpty(pattern: RegExp, text: string, at: number): void {
  pattern.lastIndex = at + (at < text.length ? codePointLength(text, at) : 1);
}

function replaceMatches(
  text: string,
  pattern: RegExp,
  budget: ReplacementBudget,
  replacementOf: (match: RegExpExecArray) => string,
  accept: (match: RegExpExecArray) => boolean = () => true,
): StepOutput {
  const builder = new StepBuilder(text);
  pattern.lastIndex = 0;
  for (;;) {
    const match = pattern.exec(text);
    if (match === null) break;
    const start = match.index;
    if (!accept(match)) {
      // Look again from the next code point: a later start may still fit.
      stepPastEmpty(pattern, text, start);
      continue;
    }
    const end = start + match[0].length;
    if (end === start) stepPastEmpty(pattern, text, start);
    if (splitsSurrogatePair(text, start) || splitsSurrogatePair(text, end)) continue;
    const replacement = replacementOf(match);
    if (replacement === match[0]) continue;
    budget.take(1);
    builder.replace(start, end, replacement, true);
    if (pattern.lastIndex > text.length) break;
  }
  return builder.finish();
}

const UNICODE_BATCH = 64;

function normalizeUnicode(
  text: string,
  form: 'NFC' | 'NFD' | 'NFKC' | 'NFKD',
  budget: ReplacementBudget,
): StepOutput {
  const whole = text.normalize(form);
  if (whole === text) return { text, map: null, replacements: 0 };
  // Cluster by cluster keeps the segments small, so a change still maps to
  // the characters it concerns; batches skip the stretches already in form.
  const builder = new StepBuilder(text);
  const batch: { start: number; end: number; segment: string }[] = [];
  const flush = () => {
    if (batch.length === 0) return;
    const first = batch[0] as { start: number };
    const last = batch[batch.length - 1] as { end: number };
    const batchText = text.slice(first.start, last.end);
    if (batchText.normalize(form) !== batchText) {
      for (const cluster of batch) {
        const normalized = cluster.segment.normalize(form);
        if (normalized !== cluster.segment) {
          builder.replace(cluster.start, cluster.end, normalized, true);
        }
      }
    }
    batch.length = 0;
  };
  for (const { segment, index } of graphemeSegments(text)) {
    batch.push({ start: index, end: index + segment.length, segment });
    if (batch.length === UNICODE_BATCH) flush();
  }
  flush();
  const byCluster = builder.finish();
  if (byCluster.text === whole) {
    budget.take(byCluster.replacements);
    return byCluster;
  }
  // Normalization across cluster boundaries: replace the text as a whole.
  budget.take(1);
  const all = new StepBuilder(text);
  all.replace(0, text.length, whole, true);
  return all.finish();
}

function isAsciiDigit(c: number): boolean {
  return c >= 48 && c <= 57;
}

/** The steps of one rule (a date rule gives one step per input format). */
export function applyRule(
  text: string,
  rule: CompiledRule,
  budget: ReplacementBudget,
): StepOutput[] {
  switch (rule.kind) {
    case 'regexReplace':
      return [
        replaceMatches(text, rule.pattern, budget, (match) =>
          expandReplacement(rule.replacement, match, text),
        ),
      ];
    case 'literalReplace':
      return [replaceMatches(text, rule.pattern, budget, () => rule.replacement)];
    case 'unicode':
      return [normalizeUnicode(text, rule.form, budget)];
    case 'date': {
      const steps: StepOutput[] = [];
      let current = text;
      for (const search of rule.searches) {
        const input = current;
        const step = replaceMatches(
          input,
          search.pattern,
          budget,
          (match) => {
            const date = matchedDate(search, match);
            return date === null ? match[0] : formatDate(rule.output, date);
          },
          // A date glued to a preceding digit is part of a longer number.
          (match) => match.index === 0 || !isAsciiDigit(input.charCodeAt(match.index - 1)),
        );
        steps.push(step);
        current = step.text;
      }
      return steps;
    }
  }
}

export interface MaskOutput {
  readonly step: StepOutput;
  /** Matches of each pattern, in pattern order. */
  readonly matches: readonly number[];
  readonly spans: number;
}

// Starts and ends fit in 23 bits each (inputs are at most 2^23 code units),
// so a span packs into one float64 and the spans sort as plain numbers.
const SPAN_SHIFT = 2 ** 24;

export function maskPatterns(text: string, patterns: readonly CompiledPattern[]): MaskOutput {
  const matches = patterns.map(() => 0);
  if (patterns.length === 0)
    return { step: { text, map: null, replacements: 0 }, matches, spans: 0 };
  let packed = new Float64Array(64);
  let total = 0;
  patterns.forEach(({ pattern }, index) => {
    pattern.lastIndex = 0;
    for (;;) {
      const match = pattern.exec(text);
      if (match === null) break;
      let start = match.index;
      let end = start + match[0].length;
      if (end === start) stepPastEmpty(pattern, text, start);
      // A bound inside a surrogate pair moves outward to take the whole pair.
      if (splitsSurrogatePair(text, start)) start--;
      if (splitsSurrogatePair(text, end)) end++;
      if (end > start) {
        total++;
        if (total > MAX_PATTERN_MATCHES) {
          throw new TextProjectionLimitError('patternMatches', total, MAX_PATTERN_MATCHES);
        }
        matches[index] = (matches[index] as number) + 1;
        if (total > packed.length) {
          const grown = new Float64Array(packed.length * 2);
          grown.set(packed);
          packed = grown;
        }
        packed[total - 1] = start * SPAN_SHIFT + end;
      }
      if (pattern.lastIndex > text.length) break;
    }
  });
  const sorted = packed.subarray(0, total).sort();
  const builder = new StepBuilder(text);
  let spans = 0;
  let spanStart = -1;
  let spanEnd = -1;
  for (const value of sorted) {
    const start = Math.floor(value / SPAN_SHIFT);
    const end = value - start * SPAN_SHIFT;
    // Overlapping matches merge; touching ones stay separate masks.
    if (spanStart >= 0 && start < spanEnd) {
      spanEnd = Math.max(spanEnd, end);
      continue;
    }
    if (spanStart >= 0) {
      builder.replace(spanStart, spanEnd, '\uffff', true);
      spans++;
    }
    spanStart = start;
    spanEnd = end;
  }
  if (spanStart >= 0) {
    builder.replace(spanStart, spanEnd, '\uffff', true);
    spans++;
  }
  return { step: builder.finish(), matches, spans };
}
