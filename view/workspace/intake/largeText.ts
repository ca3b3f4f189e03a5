// Texts too long for a text area. The engine lays out a text area's whole
// content at once (about 1.7 s per million characters in the program's
// window), so a long text is shown as its first lines until the user asks
// to edit it; comparing it needs no text area at all.

import { groupDigits } from '../../contract/numberText';

/** Above this many characters a side shows its opening lines instead of a text area. */
export const LARGE_TEXT_CHARACTERS = 100_000;
const PREVIEW_LINES = 200;
const PREVIEW_CHARACTERS = 20_000;

export function isLargeText(text: string): boolean {
  return text.length > LARGE_TEXT_CHARACTERS;
}

/** The opening lines shown for a long text: at most 200 lines and 20,000 characters. */
export function openingLines(text: string): string {
  let end = 0;
  for (let line = 0; line < PREVIEW_LINES && end < text.length; line += 1) {
    const next = text.indexOf('\n', end);
    if (next === -1 || next + 1 > PREVIEW_CHARACTERS) {
      end = Math.min(text.length, PREVIEW_CHARACTERS);
      break;
    }
    end = next + 1;
  }
  return text.slice(0, end);
}

/** Counts lines without building them: a last line without a line feed counts too. */
export function lineCount(text: string): number {
  if (text === '') return 0;
  let count = 0;
  for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) count += 1;
  return text.endsWith('\n') ? count : count + 1;
}

export function largeTextSummary(text: string): string {
  return `${groupDigits(lineCount(text))} 行・${groupDigits(text.length)} 文字。長いテキストは先頭だけを表示しています。`;
}

/** The field's text after a paste replaces its selection, as the engine would make it. */
export function textAfterPaste(value: string, start: number, end: number, pasted: string): string {
  return value.slice(0, start) + pasted + value.slice(end);
}
