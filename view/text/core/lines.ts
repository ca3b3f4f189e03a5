import type { LineEndingKind } from '../textDiffTypes';
import { hashUtf16, hashUtf8, hashUtf8Lines, type KeyHasher } from './lineHash';

// Lines of an input text. Breaks are CRLF, LF and a lone CR; an empty text has
// no lines, and a final break does not open an extra empty line.

export interface TextLine {
  /** The line without its break. */
  readonly content: string;
  /** UTF-16 offset of the first code unit. */
  readonly start: number;
  /** UTF-16 offset after the line's break. */
  readonly end: number;
  readonly lineBreak: '' | '\n' | '\r\n' | '\r';
}

export function splitLines(text: string): TextLine[] {
  const lines: TextLine[] = [];
  let start = 0;
  const length = text.length;
  for (let i = 0; i < length; i++) {
    const c = text.charCodeAt(i);
    if (c !== 10 && c !== 13) continue;
    const crlf = c === 13 && text.charCodeAt(i + 1) === 10;
    const breakEnd = crlf ? i + 2 : i + 1;
    lines.push({
      content: text.slice(start, i),
      start,
      end: breakEnd,
      lineBreak: crlf ? '\r\n' : c === 10 ? '\n' : '\r',
    });
    start = breakEnd;
    i = breakEnd - 1;
  }
  if (start < length) lines.push({ content: text.slice(start), start, end: length, lineBreak: '' });
  return lines;
}

export function lineEndingKind(lines: readonly TextLine[]): LineEndingKind {
  let lf = false;
  let crlf = false;
  let other = false;
  for (const line of lines) {
    if (line.lineBreak === '\n') lf = true;
    else if (line.lineBreak === '\r\n') crlf = true;
    else if (line.lineBreak === '\r') other = true;
  }
  if (other || (lf && crlf)) return 'mixed';
  if (lf) return 'lf';
  if (crlf) return 'crlf';
  return 'none';
}

/** The side is not empty and does not end with a line break. */
export function lacksFinalBreak(text: string): boolean {
  if (text.length === 0) return false;
  const last = text.charCodeAt(text.length - 1);
  return last !== 10 && last !== 13;
}

/** Contents of the lines with their key hashes: the fast path of plain mode. */
export interface HashedLineContents {
  readonly contents: string[];
  readonly hashes: Int32Array;
  /** The hash function behind `hashes`. */
  readonly hash: KeyHasher;
  readonly eol: LineEndingKind;
}

/** Splits like `splitLines` and hashes every line's content. */
export function splitHashedLines(text: string): HashedLineContents {
  if (text.indexOf('\r') < 0) {
    const { contents, eol } = splitLineContents(text);
    return { contents, hashes: hashUtf8Lines(text, contents.length), hash: hashUtf8, eol };
  }
  const lines = splitLines(text);
  const contents = lines.map((line) => line.content);
  const hashes = new Int32Array(contents.length);
  for (let i = 0; i < contents.length; i++) hashes[i] = hashUtf16(contents[i] as string);
  return { contents, hashes, hash: hashUtf16, eol: lineEndingKind(lines) };
}

/** Contents of the lines only, without hashes. */
export function splitLineContents(text: string): { contents: string[]; eol: LineEndingKind } {
  if (text.length === 0) return { contents: [], eol: 'none' };
  if (text.indexOf('\r') < 0) {
    // Only LF breaks: the engine's own split is the quickest way through.
    const contents = text.split('\n');
    if (contents.length === 1) return { contents, eol: 'none' };
    if (text.charCodeAt(text.length - 1) === 10) contents.pop();
    return { contents, eol: 'lf' };
  }
  const lines = splitLines(text);
  return { contents: lines.map((line) => line.content), eol: lineEndingKind(lines) };
}
