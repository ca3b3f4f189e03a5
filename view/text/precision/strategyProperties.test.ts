import { describe, expect, it } from 'vitest';
import { characterStrategy } from './characterStrategy';
import { smartStrategy } from './smartStrategy';
import type { TextChangeDraft } from './strategyTypes';
import { strategyOutputProblems } from './strategyOutput';
import { wordStrategy } from './wordStrategy';

// Whatever a strategy leaves uncovered must be the same on both sides:
// then its changes account for every difference. Line breaks are the one
// exception: when both texts hold the same sequence of breaks, breaks count
// as equal wherever they sit, and the strategies leave them out of changes;
// the smart strategy also pairs the breaks that end its line operations.
function uncovered(text: string, drafts: readonly TextChangeDraft[], side: 'left' | 'right') {
  let out = '';
  let at = 0;
  for (const draft of drafts) {
    for (const range of draft.locations[side]) {
      out += text.slice(at, range.startOffset);
      at = range.endOffset;
    }
  }
  return out + text.slice(at);
}

const PIECES = [
  'foo',
  'bar',
  ' ',
  '  ',
  '\n',
  '\r\n',
  '今日',
  'は',
  '雨',
  'カナ',
  '(',
  ')',
  '1',
  'e\u0301',
];

describe('precision strategies on random texts', () => {
  it.each([smartStrategy, wordStrategy, characterStrategy])(
    '$id covers every difference with well-formed changes',
    (strategy) => {
      let state = 23;
      const rnd = () => (state = (state * 1103515245 + 12345) & 0x7fffffff) / 0x80000000;
      const text = () =>
        Array.from(
          { length: Math.floor(rnd() * 16) },
          () => PIECES[Math.floor(rnd() * PIECES.length)],
        ).join('');
      for (let trial = 0; trial < 400; trial++) {
        const left = text();
        const right = rnd() < 0.3 ? left : text();
        const drafts = strategy.compare(left, right);
        const where = JSON.stringify([left, right]);
        expect(strategyOutputProblems(drafts, left, right, strategy.id), where).toEqual([]);
        const breaks = (t: string) => t.match(/\r\n|\n/g)?.join('') ?? '';
        const loose = strategy.id === 'smart' || breaks(left) === breaks(right);
        const strip = (t: string) => (loose ? t.replace(/\r?\n/g, '') : t);
        expect(strip(uncovered(left, drafts, 'left')), where).toBe(
          strip(uncovered(right, drafts, 'right')),
        );
        if (left === right) expect(drafts).toEqual([]);
      }
    },
  );
});
