import { describe, expect, it } from 'vitest';
import {
  decodeWithDetection,
  decodeWithDetectionExact,
  eucJpPlausibility,
  guessJapaneseEncoding,
  shiftJisPlausibility,
} from './encodingDetection';

const bytes = (...values: number[]) => Uint8Array.from(values);
// 日本 in Shift_JIS and in EUC-JP.
const SJIS_NIHON = [0x93, 0xfa, 0x96, 0x7b];
const EUC_NIHON = [0xc6, 0xfc, 0xcb, 0xdc];

describe('encoding detection', () => {
  it('settles UTF-8 with a byte order mark as "bom" and drops the mark', () => {
    const decoded = decodeWithDetection(bytes(0xef, 0xbb, 0xbf, 0x61, 0xe3, 0x81, 0x82));
    expect(decoded).toEqual({ text: 'aあ', encoding: { encoding: 'utf-8', source: 'bom' } });
  });

  it.each([
    ['UTF-16 LE', [0xff, 0xfe, 0x42, 0x30], 'utf-16le'],
    ['UTF-16 BE', [0xfe, 0xff, 0x30, 0x42], 'utf-16be'],
  ])('reads %s from its byte order mark', (_name, raw, encoding) => {
    expect(decodeWithDetection(bytes(...raw))).toEqual({
      text: 'あ',
      encoding: { encoding, source: 'bom' },
    });
  });

  it('takes a Shift_JIS file of pure ASCII as valid UTF-8', () => {
    const ascii = new TextEncoder().encode('plain ascii\r\n');
    expect(decodeWithDetection(ascii).encoding).toEqual({
      encoding: 'utf-8',
      source: 'valid-utf8',
    });
  });

  it('takes an empty file as UTF-8 by fallback', () => {
    expect(decodeWithDetection(bytes()).encoding).toEqual({
      encoding: 'utf-8',
      source: 'fallback',
    });
  });

  it('decodes Shift_JIS and EUC-JP texts that only one of them can be', () => {
    expect(decodeWithDetection(bytes(...SJIS_NIHON, 0x0a))).toEqual({
      text: '日本\n',
      encoding: { encoding: 'shift_jis', source: 'heuristic' },
    });
    // FD is neither a single byte nor a lead byte in Shift_JIS.
    expect(decodeWithDetection(bytes(...EUC_NIHON, 0xfd, 0xfe))).toMatchObject({
      encoding: { encoding: 'euc-jp', source: 'heuristic' },
    });
  });

  it('prefers Shift_JIS when both are plausible with equal counts', () => {
    // E0 A1 is a two-byte character in either encoding.
    const both = bytes(0xe0, 0xa1, 0xe0, 0xa1);
    expect(shiftJisPlausibility(both)).toEqual({ possible: true, multiByte: 2 });
    expect(eucJpPlausibility(both)).toEqual({ possible: true, multiByte: 2 });
    expect(guessJapaneseEncoding(both)).toEqual({ encoding: 'shift_jis', source: 'heuristic' });
  });

  it('prefers EUC-JP when it counts strictly more multi-byte characters', () => {
    // A1..DF are single in Shift_JIS but pair up in EUC-JP.
    const kana = bytes(0xb1, 0xb2, 0xb3, 0xb4, ...EUC_NIHON);
    expect(guessJapaneseEncoding(kana)).toEqual({ encoding: 'euc-jp', source: 'heuristic' });
  });

  it('falls back to UTF-8 when neither is possible', () => {
    expect(decodeWithDetection(bytes(0x80, 0xff)).encoding).toEqual({
      encoding: 'utf-8',
      source: 'fallback',
    });
  });

  it('treats a lead byte that ends the file as impossible', () => {
    expect(shiftJisPlausibility(bytes(0x41, 0x93)).possible).toBe(false);
    expect(eucJpPlausibility(bytes(0x41, 0x8f, 0xb0)).possible).toBe(false);
  });

  it('finishes a character that straddles the 64 KiB edge from the bytes after it', () => {
    const size = 64 * 1024 + 1;
    const raw = new Uint8Array(size).fill(0x41);
    raw.set(SJIS_NIHON.slice(0, 2), 64 * 1024 - 1);
    raw[0] = 0x82;
    raw[1] = 0xa0; // あ, so the file is not valid UTF-8 anywhere near its start
    expect(shiftJisPlausibility(raw).possible).toBe(true);
    expect(decodeWithDetection(raw).encoding.encoding).toBe('shift_jis');
  });

  it('looks no further than the first 64 KiB', () => {
    const raw = new Uint8Array(64 * 1024 + 4).fill(0x41);
    raw.set(SJIS_NIHON.slice(0, 2), 0);
    raw.set([0x80, 0x80, 0x80], 64 * 1024 + 1); // impossible in both, but unseen
    expect(shiftJisPlausibility(raw).possible).toBe(true);
  });
});

describe('exact decoding', () => {
  it.each([
    ['valid UTF-8', [0x61, 0xe3, 0x81, 0x82], true],
    ['empty', [], true],
    ['UTF-8 with a mark', [0xef, 0xbb, 0xbf, 0x61], true],
    ['UTF-8 with a mark and a bad byte', [0xef, 0xbb, 0xbf, 0x61, 0xff], false],
    ['Shift_JIS', [...SJIS_NIHON, 0x0a], true],
    ['EUC-JP', [...EUC_NIHON, 0x0a], true],
    ['bytes valid in none', [0x63, 0x61, 0x66, 0xe9, 0x0a], false],
    ['UTF-16 LE', [0xff, 0xfe, 0x61, 0x00], true],
    ['UTF-16 LE with a lone surrogate', [0xff, 0xfe, 0x00, 0xd8], false],
  ])('says whether %s decoded without replacement', (_name, values, exact) => {
    expect(decodeWithDetectionExact(bytes(...values)).exact).toBe(exact);
  });
});
