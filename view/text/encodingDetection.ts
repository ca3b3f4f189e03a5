// Which encoding a text file is in. A byte order mark or valid UTF-8 settles
// it; otherwise the start of the file is checked for being plausible
// Shift_JIS or EUC-JP, counting multi-byte characters to break a tie. The
// file intake and the folder comparison read files with it, and the native
// engine detects the same way (text_encoding.hpp).

export type TextEncoding = 'utf-8' | 'shift_jis' | 'euc-jp' | 'utf-16le' | 'utf-16be';
export type EncodingSource = 'bom' | 'valid-utf8' | 'manual' | 'heuristic' | 'fallback';

export interface DetectedEncoding {
  readonly encoding: TextEncoding;
  readonly source: EncodingSource;
}

export const SNIFF_WINDOW_BYTES = 64 * 1024;

interface Plausibility {
  readonly possible: boolean;
  readonly multiByte: number;
}

/**
 * Characters that start inside the window are checked in full, even when
 * their trail bytes lie just past it: the window's edge says nothing about
 * the file, only the file's own end can leave a character unfinished.
 */
export function shiftJisPlausibility(bytes: Uint8Array, window = SNIFF_WINDOW_BYTES): Plausibility {
  const end = Math.min(bytes.length, window);
  let multiByte = 0;
  let i = 0;
  while (i < end) {
    const b = bytes[i]!;
    if (b <= 0x7f || (b >= 0xa1 && b <= 0xdf)) {
      i += 1;
      continue;
    }
    if ((b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc)) {
      const t = bytes[i + 1];
      if (t === undefined || !((t >= 0x40 && t <= 0x7e) || (t >= 0x80 && t <= 0xfc))) {
        return { possible: false, multiByte };
      }
      multiByte += 1;
      i += 2;
      continue;
    }
    return { possible: false, multiByte };
  }
  return { possible: true, multiByte };
}

const inRange = (b: number | undefined, lo: number, hi: number) =>
  b !== undefined && b >= lo && b <= hi;

export function eucJpPlausibility(bytes: Uint8Array, window = SNIFF_WINDOW_BYTES): Plausibility {
  const end = Math.min(bytes.length, window);
  let multiByte = 0;
  let i = 0;
  while (i < end) {
    const b = bytes[i]!;
    if (b <= 0x7f) {
      i += 1;
    } else if (b === 0x8e) {
      if (!inRange(bytes[i + 1], 0xa1, 0xdf)) return { possible: false, multiByte };
      multiByte += 1;
      i += 2;
    } else if (b === 0x8f) {
      if (!inRange(bytes[i + 1], 0xa1, 0xfe) || !inRange(bytes[i + 2], 0xa1, 0xfe)) {
        return { possible: false, multiByte };
      }
      multiByte += 1;
      i += 3;
    } else if (b >= 0xa1 && b <= 0xfe) {
      if (!inRange(bytes[i + 1], 0xa1, 0xfe)) return { possible: false, multiByte };
      multiByte += 1;
      i += 2;
    } else {
      return { possible: false, multiByte };
    }
  }
  return { possible: true, multiByte };
}

function bomEncoding(bytes: Uint8Array): TextEncoding | null {
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return 'utf-8';
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return 'utf-16le';
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return 'utf-16be';
  return null;
}

function strictUtf8(bytes: Uint8Array): string | null {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

export interface DecodedText {
  readonly text: string;
  readonly encoding: DetectedEncoding;
}

export function decodeBytes(bytes: Uint8Array, encoding: TextEncoding): string {
  return new TextDecoder(encoding).decode(bytes);
}

/**
 * Detects the encoding and decodes, also telling whether the decode was
 * exact: false when some bytes did not decode and replacement characters
 * stand for them, so two such texts may be equal although their bytes are
 * not.
 */
export function decodeWithDetectionExact(bytes: Uint8Array): DecodedText & {
  readonly exact: boolean;
} {
  const decoded = decodeWithDetection(bytes);
  const { encoding, source } = decoded.encoding;
  if (source === 'valid-utf8' || bytes.length === 0) return { ...decoded, exact: true };
  try {
    const from = source === 'bom' ? (encoding === 'utf-8' ? 3 : 2) : 0;
    new TextDecoder(encoding, { fatal: true }).decode(bytes.subarray(from));
    return { ...decoded, exact: true };
  } catch {
    return { ...decoded, exact: false };
  }
}

/** Detects the encoding and decodes once, replacing bytes that do not decode. */
export function decodeWithDetection(bytes: Uint8Array): DecodedText {
  const bom = bomEncoding(bytes);
  if (bom) return { text: decodeBytes(bytes, bom), encoding: { encoding: bom, source: 'bom' } };
  if (bytes.length === 0) return { text: '', encoding: { encoding: 'utf-8', source: 'fallback' } };
  const utf8 = strictUtf8(bytes);
  if (utf8 !== null) return { text: utf8, encoding: { encoding: 'utf-8', source: 'valid-utf8' } };
  const encoding = guessJapaneseEncoding(bytes);
  return { text: decodeBytes(bytes, encoding.encoding), encoding };
}

export function guessJapaneseEncoding(bytes: Uint8Array): DetectedEncoding {
  const sjis = shiftJisPlausibility(bytes);
  const euc = eucJpPlausibility(bytes);
  if (sjis.possible && !euc.possible) return { encoding: 'shift_jis', source: 'heuristic' };
  if (euc.possible && !sjis.possible) return { encoding: 'euc-jp', source: 'heuristic' };
  if (sjis.possible && euc.possible) {
    return {
      encoding: euc.multiByte > sjis.multiByte ? 'euc-jp' : 'shift_jis',
      source: 'heuristic',
    };
  }
  return { encoding: 'utf-8', source: 'fallback' };
}

// Decoding that keeps every byte apart. A lossy decode turns every ill-formed
// sequence into U+FFFD, so two files differing only there would compare
// equal; here each byte that does not decode becomes a character of its own
// instead, a lone low surrogate U+DC00 + byte, which no decoder ever gives
// (and which the page shows as a replacement mark). Well-formed text decodes
// exactly as before.

const escapeByte = (byte: number) => String.fromCharCode(0xdc00 + byte);
const continuation = (b: number | undefined) => b !== undefined && b >= 0x80 && b <= 0xbf;

/** Length of the well-formed UTF-8 sequence at `i`, or 0. */
function utf8SequenceLength(bytes: Uint8Array, i: number): number {
  const c = bytes[i]!;
  if (c < 0x80) return 1;
  const b1 = bytes[i + 1];
  if (c >= 0xc2 && c <= 0xdf) return continuation(b1) ? 2 : 0;
  const two = (lo: number, hi: number) => inRange(b1, lo, hi) && continuation(bytes[i + 2]);
  if (c === 0xe0) return two(0xa0, 0xbf) ? 3 : 0;
  if (c === 0xed) return two(0x80, 0x9f) ? 3 : 0;
  if (c >= 0xe1 && c <= 0xef) return two(0x80, 0xbf) ? 3 : 0;
  const three = (lo: number, hi: number) => two(lo, hi) && continuation(bytes[i + 3]);
  if (c === 0xf0) return three(0x90, 0xbf) ? 4 : 0;
  if (c >= 0xf1 && c <= 0xf3) return three(0x80, 0xbf) ? 4 : 0;
  if (c === 0xf4) return three(0x80, 0x8f) ? 4 : 0;
  return 0;
}

/** Length of the next character of a Shift_JIS or EUC-JP text at `i` by its byte grammar, or 0. */
function japaneseUnitLength(bytes: Uint8Array, i: number, encoding: TextEncoding): number {
  const b = bytes[i]!;
  if (b <= 0x7f) return 1;
  if (encoding === 'shift_jis') {
    if (b >= 0xa1 && b <= 0xdf) return 1;
    const t = bytes[i + 1];
    const lead = (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
    return lead && (inRange(t, 0x40, 0x7e) || inRange(t, 0x80, 0xfc)) ? 2 : 0;
  }
  if (b === 0x8e) return inRange(bytes[i + 1], 0xa1, 0xdf) ? 2 : 0;
  if (b === 0x8f)
    return inRange(bytes[i + 1], 0xa1, 0xfe) && inRange(bytes[i + 2], 0xa1, 0xfe) ? 3 : 0;
  return b >= 0xa1 && b <= 0xfe && inRange(bytes[i + 1], 0xa1, 0xfe) ? 2 : 0;
}

function utf8KeepingBytes(bytes: Uint8Array): string {
  // Runs are decoded as they are: a byte-order mark inside the text is text.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  const parts: string[] = [];
  let run = 0;
  let i = 0;
  while (i < bytes.length) {
    const length = utf8SequenceLength(bytes, i);
    if (length > 0) {
      i += length;
      continue;
    }
    if (run < i) parts.push(decoder.decode(bytes.subarray(run, i)));
    parts.push(escapeByte(bytes[i]!));
    run = ++i;
  }
  if (run < bytes.length) parts.push(decoder.decode(bytes.subarray(run)));
  return parts.join('');
}

function japaneseKeepingBytes(bytes: Uint8Array, encoding: TextEncoding): string {
  const fatal = new TextDecoder(encoding, { fatal: true });
  const decodes = (part: Uint8Array) => {
    try {
      return fatal.decode(part);
    } catch {
      return null;
    }
  };
  const parts: string[] = [];
  // Line by line (a line feed is never part of a multi-byte character in
  // either encoding), and character by character only in lines that fail.
  for (let start = 0; start < bytes.length;) {
    const feed = bytes.indexOf(0x0a, start);
    const end = feed < 0 ? bytes.length : feed + 1;
    const line = bytes.subarray(start, end);
    const whole = decodes(line);
    if (whole !== null) {
      parts.push(whole);
    } else {
      for (let i = 0; i < line.length;) {
        const length = japaneseUnitLength(line, i, encoding);
        const unit = length === 0 ? null : decodes(line.subarray(i, i + length));
        if (unit === null) {
          parts.push(escapeByte(line[i]!));
          i += 1;
        } else {
          parts.push(unit);
          i += length;
        }
      }
    }
    start = end;
  }
  return parts.join('');
}

function utf16KeepingBytes(bytes: Uint8Array, littleEndian: boolean, from: number): string {
  const parts: string[] = [];
  const units = new Uint16Array((bytes.length - from) >>> 1);
  for (let k = 0; k < units.length; k++) {
    const i = from + 2 * k;
    units[k] = littleEndian ? bytes[i]! | (bytes[i + 1]! << 8) : (bytes[i]! << 8) | bytes[i + 1]!;
  }
  // Code units as they are: a lone surrogate stays itself.
  for (let i = 0; i < units.length; i += 8192) {
    parts.push(String.fromCharCode(...units.subarray(i, i + 8192)));
  }
  if ((bytes.length - from) % 2 === 1) parts.push(escapeByte(bytes[bytes.length - 1]!));
  return parts.join('');
}

/**
 * The bytes decoded in `encoding` for comparing and showing, every byte that
 * does not decode kept as a character of its own, so that texts are equal
 * only when their bytes are. A leading byte-order mark of the encoding is
 * dropped, as a decoder drops it.
 */
export function decodeKeepingBytes(bytes: Uint8Array, encoding: TextEncoding): string {
  const bom = bomEncoding(bytes);
  if (encoding === 'utf-16le' || encoding === 'utf-16be') {
    return utf16KeepingBytes(bytes, encoding === 'utf-16le', bom === encoding ? 2 : 0);
  }
  if (encoding === 'utf-8') return utf8KeepingBytes(bom === 'utf-8' ? bytes.subarray(3) : bytes);
  return japaneseKeepingBytes(bytes, encoding);
}

/** Detects the encoding and decodes, keeping bytes that do not decode apart. */
export function decodeWithDetectionKeepingBytes(bytes: Uint8Array): DecodedText {
  const decoded = decodeWithDetectionExact(bytes);
  if (decoded.exact) return { text: decoded.text, encoding: decoded.encoding };
  return { text: decodeKeepingBytes(bytes, decoded.encoding.encoding), encoding: decoded.encoding };
}
