import { graphemeSegments } from 'unicode-segmenter/grapheme';
import { describe, expect, it } from 'vitest';
import { graphemeEnds } from './graphemeBounds';

const PIECES = [
  'a',
  ' ',
  '\r',
  '\n',
  '\t',
  '©',
  '®',
  '\u00ad',
  '\u0301',
  '\u200d',
  '\ufe0f',
  '\u20e3',
  '\u0600',
  '\u0915\u094d',
  '\u1100',
  '\u1161',
  '\ud83c\udde6',
  '\ud83d\udc4d',
  '\ud83c\udffd',
  '\ud800',
  'é',
  '1',
];

describe('graphemeEnds', () => {
  it('finds the same boundaries as the segmenter on random text', () => {
    let state = 5;
    const rnd = () => (state = (state * 1103515245 + 12345) & 0x7fffffff) / 0x80000000;
    for (let trial = 0; trial < 3000; trial++) {
      const text = Array.from(
        { length: Math.floor(rnd() * 12) },
        () => PIECES[Math.floor(rnd() * PIECES.length)],
      ).join('');
      const expected = [...graphemeSegments(text)].map((s) => s.index + s.segment.length);
      expect([...graphemeEnds(text)], JSON.stringify(text)).toEqual(expected);
    }
  });
});
