// Character classes shared by the projection steps.

/** Horizontal whitespace of the blank-line and whitespace rules. */
export function isHorizontalWhitespace(c: number): boolean {
  return (
    c === 0x09 ||
    c === 0x20 ||
    c === 0xa0 ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000
  );
}

/** Single-unit line breaks: LF, VT, FF, CR, NEL, U+2028, U+2029 (CRLF is CR then LF). */
export function isLineBreakUnit(c: number): boolean {
  return (c >= 0x0a && c <= 0x0d) || c === 0x85 || c === 0x2028 || c === 0x2029;
}

/** Length of the line break starting at `i`, or 0. */
export function lineBreakLength(text: string, i: number): number {
  const c = text.charCodeAt(i);
  if (!isLineBreakUnit(c)) return 0;
  return c === 0x0d && text.charCodeAt(i + 1) === 0x0a ? 2 : 1;
}

export function isHighSurrogate(c: number): boolean {
  return c >= 0xd800 && c <= 0xdbff;
}

export function isLowSurrogate(c: number): boolean {
  return c >= 0xdc00 && c <= 0xdfff;
}

/** True when offset `i` falls between the two halves of a surrogate pair. */
export function splitsSurrogatePair(text: string, i: number): boolean {
  return (
    i > 0 &&
    i < text.length &&
    isHighSurrogate(text.charCodeAt(i - 1)) &&
    isLowSurrogate(text.charCodeAt(i))
  );
}

/** Code units of the code point at `i` (1 or 2). */
export function codePointLength(text: string, i: number): number {
  return isHighSurrogate(text.charCodeAt(i)) && isLowSurrogate(text.charCodeAt(i + 1)) ? 2 : 1;
}
