import { codePointLength, isHorizontalWhitespace, lineBreakLength } from './characters';
import { StepBuilder, type StepOutput } from './segments';

// The fixed steps of a projection, after the rules: line endings, blank
// lines, whitespace and letter case. They keep segments only where a length
// changes, so equal-length rewrites (a lone CR, a tab turned into a space,
// most case folding) map offsets one to one.

export interface CountedStep {
  readonly step: StepOutput;
  readonly count: number;
}

/** Every CRLF and lone CR becomes LF. */
export function unifyLineEndings(text: string): CountedStep {
  const builder = new StepBuilder(text);
  let count = 0;
  for (let i = text.indexOf('\r'); i >= 0; i = text.indexOf('\r', i + 1)) {
    const crlf = text.charCodeAt(i + 1) === 10;
    builder.replace(i, crlf ? i + 2 : i + 1, '\n', false);
    count++;
  }
  return { step: builder.finish(), count };
}

function isBlank(text: string, start: number, end: number): boolean {
  for (let i = start; i < end; i++) if (!isHorizontalWhitespace(text.charCodeAt(i))) return false;
  return true;
}

/** Lines holding only horizontal whitespace go, with their breaks. */
export function removeBlankLines(text: string): CountedStep {
  const builder = new StepBuilder(text);
  let count = 0;
  let lineStart = 0;
  for (let i = 0; i < text.length;) {
    const breakLength = lineBreakLength(text, i);
    if (breakLength === 0) {
      i++;
      continue;
    }
    if (isBlank(text, lineStart, i)) {
      builder.replace(lineStart, i + breakLength, '', false);
      count++;
    }
    i += breakLength;
    lineStart = i;
  }
  // A final line without a break goes too when blank.
  if (lineStart < text.length && isBlank(text, lineStart, text.length)) {
    builder.replace(lineStart, text.length, '', false);
    count++;
  }
  return { step: builder.finish(), count };
}

/**
 * `all` removes every run of horizontal whitespace; `changes` removes a run
 * before a line break or the end and turns any other run into one space (a
 * run that already is one space is left alone and not counted).
 */
export function normalizeWhitespace(text: string, mode: 'changes' | 'all'): CountedStep {
  const builder = new StepBuilder(text);
  let count = 0;
  for (let i = 0; i < text.length;) {
    if (!isHorizontalWhitespace(text.charCodeAt(i))) {
      i++;
      continue;
    }
    const start = i;
    while (i < text.length && isHorizontalWhitespace(text.charCodeAt(i))) i++;
    if (mode === 'all' || i === text.length || lineBreakLength(text, i) > 0) {
      builder.replace(start, i, '', false);
      count++;
    } else if (i - start !== 1 || text.charCodeAt(start) !== 0x20) {
      builder.replace(start, i, ' ', false);
      count++;
    }
  }
  return { step: builder.finish(), count };
}

/** Full Unicode lower-casing; `count` is the code points that changed. */
export function foldCase(text: string): CountedStep {
  const lower = text.toLowerCase();
  if (lower === text) return { step: { text, map: null, replacements: 0 }, count: 0 };
  let count = 0;
  if (lower.length === text.length) {
    // Same length means every code point kept its length: one replacement
    // that moves no offset.
    for (let i = 0; i < text.length;) {
      const length = codePointLength(text, i);
      if (text.slice(i, i + length) !== lower.slice(i, i + length)) count++;
      i += length;
    }
    return { step: { text: lower, map: null, replacements: 1 }, count };
  }
  const builder = new StepBuilder(text);
  for (let i = 0; i < text.length;) {
    const length = codePointLength(text, i);
    const original = text.slice(i, i + length);
    const folded = original.toLowerCase();
    if (folded !== original) {
      builder.replace(i, i + length, folded, false);
      count++;
    }
    i += length;
  }
  return { step: builder.finish(), count };
}
