// Taking a change from one side to the other: the target's lines of the
// change are replaced by the source's (or the source's lines are inserted,
// or the target's removed). A target whose breaks are all alike keeps them:
// the copied lines take its break, so a CRLF file receiving lines from an LF
// one stays CRLF; a target of mixed breaks gets the lines as they were
// written. A last line without a break gets one when lines follow it.

import type { ChangeBlock, CopyDirection, LineRange } from './changeBlocks';

const BREAKS = ['', '\n', '\r\n', '\r'] as const;

/**
 * Where a text's lines start and how each ends, read in one pass without
 * copying any line: a copy needs only offsets and breaks, and a whole
 * `splitLines` of both sides cost more than the diff itself in a long pair.
 * Breaks are counted as the diff counts them: CRLF, LF or a lone CR.
 */
export interface LineIndex {
  readonly length: number;
  readonly textLength: number;
  /** Start of each line. */
  readonly starts: Int32Array;
  /** Index into BREAKS of each line's break. */
  readonly breaks: Uint8Array;
}

export function lineIndex(text: string): LineIndex {
  let starts = new Int32Array(1024);
  let breaks = new Uint8Array(1024);
  let count = 0;
  let start = 0;
  const push = (at: number, kind: number) => {
    if (count === starts.length) {
      const s = new Int32Array(count * 2);
      s.set(starts);
      starts = s;
      const b = new Uint8Array(count * 2);
      b.set(breaks);
      breaks = b;
    }
    starts[count] = at;
    breaks[count] = kind;
    count += 1;
  };
  const length = text.length;
  for (let i = 0; i < length; i++) {
    const c = text.charCodeAt(i);
    if (c !== 10 && c !== 13) continue;
    const crlf = c === 13 && text.charCodeAt(i + 1) === 10;
    push(start, crlf ? 2 : c === 10 ? 1 : 3);
    start = crlf ? i + 2 : i + 1;
    if (crlf) i += 1;
  }
  if (start < length) push(start, 0);
  return { length: count, textLength: length, starts, breaks };
}

const breakOf = (lines: LineIndex, index: number): string => BREAKS[lines.breaks[index]!]!;

/** The break a line gets in `lines` when it needs one: the text's first, else LF. */
function usualBreak(lines: LineIndex): string {
  for (let i = 0; i < lines.length; i++) if (lines.breaks[i] !== 0) return breakOf(lines, i);
  return '\n';
}

/** The one break of the text, or null when it has none or several kinds. */
function uniformBreak(lines: LineIndex): string | null {
  let found = 0;
  for (let i = 0; i < lines.length; i++) {
    const kind = lines.breaks[i]!;
    if (kind === 0) continue;
    if (found === 0) found = kind;
    else if (found !== kind) return null;
  }
  return found === 0 ? null : BREAKS[found]!;
}

function withBreak(text: string, lineBreak: string | null): string {
  if (lineBreak === null) return text;
  return text.replace(/\r\n|\n|\r/g, lineBreak);
}

function offsetOfLine(lines: LineIndex, index: number): number {
  return index < lines.length ? lines.starts[index]! : lines.textLength;
}

export interface TextReplacement {
  /** UTF-16 offsets into the target text, end exclusive. */
  readonly from: number;
  readonly to: number;
  readonly insert: string;
}

/** What replacing the target's `targetRange` by the source's `sourceRange` changes. */
export function copyReplacement(
  source: string,
  target: string,
  sourceRange: LineRange,
  targetRange: LineRange,
  sourceLines: LineIndex = lineIndex(source),
  targetLines: LineIndex = lineIndex(target),
): TextReplacement {
  let from = offsetOfLine(targetLines, targetRange.start);
  const to = offsetOfLine(targetLines, targetRange.end);
  const sFrom = offsetOfLine(sourceLines, sourceRange.start);
  const sTo = offsetOfLine(sourceLines, sourceRange.end);
  let insert = withBreak(source.slice(sFrom, sTo), uniformBreak(targetLines));
  const endsWithoutBreak = insert !== '' && !/[\r\n]$/.test(insert);
  const linesFollow = targetRange.end < targetLines.length;
  if (endsWithoutBreak && linesFollow) {
    insert += usualBreak(targetLines);
  } else if (insert !== '' && !linesFollow && targetRange.start > 0) {
    // Appended after a last line that had no break: that line needs one now.
    if (
      breakOf(targetLines, targetRange.start - 1) === '' &&
      targetRange.start === targetLines.length
    ) {
      insert = usualBreak(targetLines) + insert;
    }
  } else if (insert === '' && !linesFollow && targetRange.start > 0 && to > from) {
    // Removing the last lines: the line before them ends the text as the
    // removed last line did, with or without a break.
    const before = breakOf(targetLines, targetRange.start - 1);
    if (breakOf(targetLines, targetRange.end - 1) === '' && before !== '') {
      from -= before.length;
    }
  }
  return { from, to, insert };
}

export function applyReplacement(text: string, r: TextReplacement): string {
  return text.slice(0, r.from) + r.insert + text.slice(r.to);
}

export interface PairTexts {
  readonly left: string;
  readonly right: string;
}

function ranges(block: ChangeBlock, direction: CopyDirection) {
  return direction === 'toRight'
    ? { sourceRange: block.left, targetRange: block.right }
    : { sourceRange: block.right, targetRange: block.left };
}

/** One change taken across; the source side stays as it is. */
export function copyChange(
  texts: PairTexts,
  block: ChangeBlock,
  direction: CopyDirection,
): TextReplacement {
  const { sourceRange, targetRange } = ranges(block, direction);
  const [source, target] =
    direction === 'toRight' ? [texts.left, texts.right] : [texts.right, texts.left];
  return copyReplacement(source, target, sourceRange, targetRange);
}

/**
 * Every change taken across at once: the target's new text. The changes are
 * applied from the last to the first, so the earlier ranges stay where the
 * diff found them.
 */
export function copyAllChanges(
  texts: PairTexts,
  blocks: readonly ChangeBlock[],
  direction: CopyDirection,
): string {
  const [source, initial] =
    direction === 'toRight' ? [texts.left, texts.right] : [texts.right, texts.left];
  const sourceLines = lineIndex(source);
  const targetLines = lineIndex(initial);
  let target = initial;
  for (let i = blocks.length - 1; i >= 0; i -= 1) {
    const { sourceRange, targetRange } = ranges(blocks[i]!, direction);
    const r = copyReplacement(source, initial, sourceRange, targetRange, sourceLines, targetLines);
    target = applyReplacement(target, r);
  }
  return target;
}
