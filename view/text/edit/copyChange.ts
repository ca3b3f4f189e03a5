// Taking a change from one side to the other: the target's lines of the
// change are replaced by the source's (or the source's lines are inserted,
// or the target's removed). A target whose breaks are all alike keeps them:
// the copied lines take its break, so a CRLF file receiving lines from an LF
// one stays CRLF; a target of mixed breaks gets the lines as they were
// written. A last line without a break gets one when lines follow it.

import { splitLines, type TextLine } from '../core/lines';
import type { ChangeBlock, CopyDirection, LineRange } from './changeBlocks';

/** The break a line gets in `lines` when it needs one: the text's first, else LF. */
function usualBreak(lines: readonly TextLine[]): string {
  for (const line of lines) if (line.lineBreak !== '') return line.lineBreak;
  return '\n';
}

/** The one break of the text, or null when it has none or several kinds. */
function uniformBreak(lines: readonly TextLine[]): string | null {
  let found: string | null = null;
  for (const line of lines) {
    if (line.lineBreak === '') continue;
    if (found === null) found = line.lineBreak;
    else if (found !== line.lineBreak) return null;
  }
  return found;
}

function withBreak(text: string, lineBreak: string | null): string {
  if (lineBreak === null) return text;
  return text.replace(/\r\n|\n|\r/g, lineBreak);
}

function offsetOfLine(lines: readonly TextLine[], index: number, textLength: number): number {
  return index < lines.length ? lines[index]!.start : textLength;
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
  sourceLines: readonly TextLine[] = splitLines(source),
  targetLines: readonly TextLine[] = splitLines(target),
): TextReplacement {
  let from = offsetOfLine(targetLines, targetRange.start, target.length);
  const to = offsetOfLine(targetLines, targetRange.end, target.length);
  const sFrom = offsetOfLine(sourceLines, sourceRange.start, source.length);
  const sTo = offsetOfLine(sourceLines, sourceRange.end, source.length);
  let insert = withBreak(source.slice(sFrom, sTo), uniformBreak(targetLines));
  const endsWithoutBreak = insert !== '' && !/[\r\n]$/.test(insert);
  const linesFollow = targetRange.end < targetLines.length;
  if (endsWithoutBreak && linesFollow) {
    insert += usualBreak(targetLines);
  } else if (insert !== '' && !linesFollow && targetRange.start > 0) {
    // Appended after a last line that had no break: that line needs one now.
    const before = targetLines[targetRange.start - 1]!;
    if (before.lineBreak === '' && targetRange.start === targetLines.length) {
      insert = usualBreak(targetLines) + insert;
    }
  } else if (insert === '' && !linesFollow && targetRange.start > 0 && to > from) {
    // Removing the last lines: the line before them ends the text as the
    // removed last line did, with or without a break.
    const removedLast = targetLines[targetRange.end - 1]!;
    const before = targetLines[targetRange.start - 1]!;
    if (removedLast.lineBreak === '' && before.lineBreak !== '') {
      from -= before.lineBreak.length;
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
  const sourceLines = splitLines(source);
  const targetLines = splitLines(initial);
  let target = initial;
  for (let i = blocks.length - 1; i >= 0; i -= 1) {
    const { sourceRange, targetRange } = ranges(blocks[i]!, direction);
    const r = copyReplacement(source, initial, sourceRange, targetRange, sourceLines, targetLines);
    target = applyReplacement(target, r);
  }
  return target;
}
