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
