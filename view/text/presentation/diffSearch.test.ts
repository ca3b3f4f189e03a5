import { describe, expect, it } from 'vitest';
import { rowsOf } from './diffRowFixtures';
import {
  findSearchHits,
  foldCase,
  hitAt,
  hitsForRowSide,
  searchCounterText,
  stepHitIndex,
  type SearchOptions,
} from './diffSearch';

const split: SearchOptions = { caseSensitive: false, unified: false, changesOnly: false };

function allHits(list: ReturnType<typeof findSearchHits>) {
  return Array.from({ length: list.count }, (_, i) => hitAt(list, i)!);
}

describe('occurrences in one line', () => {
  it.each([
    ['abab', 'ab', [0, 2]],
    ['aaa', 'aa', [0]],
    ['aaaa', 'aa', [0, 2]],
    ['abc', '', []],
    ['abc', 'x', []],
  ])('finds %j / %j without overlaps', (content, query, expected) => {
    const hits = allHits(findSearchHits(rowsOf(`+${content}`), query, split));
    expect(hits.map((h) => h.start)).toEqual(expected);
  });
});

describe('findSearchHits', () => {
  it('orders hits by row, left before right', () => {
    const rows = rowsOf('=foo foo', '~foo|xfoo', '+foo');
    expect(allHits(findSearchHits(rows, 'foo', split))).toEqual([
      { rowIndex: 0, side: 'left', start: 0, end: 3 },
      { rowIndex: 0, side: 'left', start: 4, end: 7 },
      { rowIndex: 0, side: 'right', start: 0, end: 3 },
      { rowIndex: 0, side: 'right', start: 4, end: 7 },
      { rowIndex: 1, side: 'left', start: 0, end: 3 },
      { rowIndex: 1, side: 'right', start: 1, end: 4 },
      { rowIndex: 2, side: 'right', start: 0, end: 3 },
    ]);
  });

  it('finds a modified row on both of its unified lines but an equal row only once', () => {
    const rows = rowsOf('=foo', '~foo bar|foo baz');
    const hits = allHits(findSearchHits(rows, 'foo', { ...split, unified: true }));
    expect(hits.map((h) => `${h.rowIndex}${h.side}`)).toEqual(['0left', '1left', '1right']);
  });

  it('ignores case unless asked, without moving offsets past characters that grow', () => {
    const rows = rowsOf('+İx ABC abc');
    expect(findSearchHits(rows, 'abc', split).count).toBe(2);
    expect(findSearchHits(rows, 'abc', { ...split, caseSensitive: true }).count).toBe(1);
    expect(hitAt(findSearchHits(rows, 'x', split), 0)).toMatchObject({ start: 1, end: 2 });
  });

  it('skips equal rows when only changes are shown', () => {
    const rows = rowsOf('=foo', '+foo');
    const hits = allHits(findSearchHits(rows, 'foo', { ...split, changesOnly: true }));
    expect(hits.map((h) => h.rowIndex)).toEqual([1]);
  });

  it('lists the hits of one side of one row with their positions in the list', () => {
    const list = findSearchHits(rowsOf('=x', '~ab ab|ab'), 'ab', split);
    expect(hitsForRowSide(list, 1, 'left')).toEqual([
      { start: 0, end: 2, index: 0 },
      { start: 3, end: 5, index: 1 },
    ]);
    expect(hitsForRowSide(list, 1, 'right')).toEqual([{ start: 0, end: 2, index: 2 }]);
    expect(hitsForRowSide(list, 0, 'left')).toEqual([]);
  });

  it('agrees with a plain scan on random rows', () => {
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const word = () =>
      Array.from({ length: Math.floor(next() * 8) }, () => 'aAb'[Math.floor(next() * 3)]).join('');
    for (let round = 0; round < 50; round += 1) {
      const entries = Array.from(
        { length: 6 },
        () => `${'=-+~'[Math.floor(next() * 4)]}${word()}|${word()}`,
      );
      const rows = rowsOf(...entries);
      const query = word().slice(0, 2) || 'a';
      const expected: string[] = [];
      rows.forEach((row, r) => {
        for (const [side, content] of [
          ['left', row.leftContent],
          ['right', row.rightContent],
        ] as const) {
          if (content === null) continue;
          const text = content.toLowerCase();
          for (let at = 0; at + query.length <= text.length;) {
            if (text.startsWith(query.toLowerCase(), at)) {
              expected.push(`${r}${side}${at}`);
              at += query.length;
            } else at += 1;
          }
        }
      });
      const got = allHits(findSearchHits(rows, query, split)).map(
        (h) => `${h.rowIndex}${h.side}${h.start}`,
      );
      expect(got).toEqual(expected);
    }
  });
});

describe('search counter and stepping', () => {
  it.each([
    ['', 0, 0, ''],
    ['x', 0, 0, '一致なし'],
    ['x', 5, 0, '1 / 5'],
    ['x', 5, 4, '5 / 5'],
  ])('query %j with %i hits at %i reads %j', (query, count, active, text) => {
    expect(searchCounterText(query, count, active)).toBe(text);
  });

  it('wraps around at both ends', () => {
    expect(stepHitIndex(4, 5, 1)).toBe(0);
    expect(stepHitIndex(0, 5, -1)).toBe(4);
    expect(stepHitIndex(2, 5, 1)).toBe(3);
    expect(stepHitIndex(0, 0, 1)).toBe(0);
  });

  it('folds case code point by code point where lengths differ', () => {
    expect(foldCase('İA')).toBe('İa');
    expect(foldCase('ÄB')).toBe('äb');
  });
});
