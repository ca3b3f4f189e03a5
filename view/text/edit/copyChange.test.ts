import { describe, expect, it } from 'vitest';
import { splitLines } from '../core/lines';
import { diffTextPlain } from '../plainDiff';
import { changeBlocks, type CopyDirection } from './changeBlocks';
import { applyReplacement, copyAllChanges, copyChange, lineIndex } from './copyChange';

const contents = (text: string) => splitLines(text).map((l) => l.content);

function blocksOf(left: string, right: string) {
  return changeBlocks(diffTextPlain(left, right, false).lines);
}

function copyOne(left: string, right: string, index: number, direction: CopyDirection) {
  const block = blocksOf(left, right)[index]!;
  const r = copyChange({ left, right }, block, direction);
  return direction === 'toRight'
    ? { left, right: applyReplacement(right, r) }
    : { left: applyReplacement(left, r), right };
}

// Pairs whose sides share their breaks and final break, so that taking every
// change across must leave the target equal to the source byte for byte.
const PAIRS: readonly [string, string, string][] = [
  ['one changed line', 'a\nb\nc\n', 'a\nB\nc\n'],
  ['lines only on the left', 'a\nb\nc\nd\n', 'a\nd\n'],
  ['lines only on the right', 'a\nd\n', 'a\nb\nc\nd\n'],
  ['a change at the start and at the end', 'x\na\nb\ny\n', 'a\nb\n'],
  ['an empty side', 'a\nb\n', ''],
  ['CRLF on both sides', 'a\r\nb\r\nc\r\n', 'a\r\nX\r\nY\r\nc\r\n'],
  ['lone CR breaks', 'a\rb\rc\r', 'a\rc\rd\r'],
  ['no final break on both sides', 'a\nb\nc', 'a\nB\nC'],
  ['a last line without a break against more lines', 'a\nb', 'a\nb2\nc\nd'],
  ['Japanese lines and surrogate pairs', '一\n𠮷\n三\n', '一\n二\n三\n四\n'],
];

describe('copying changes across', () => {
  it.each(PAIRS)('every change to the right makes the right the left: %s', (_, left, right) => {
    expect(copyAllChanges({ left, right }, blocksOf(left, right), 'toRight')).toBe(left);
  });

  it.each(PAIRS)('every change to the left makes the left the right: %s', (_, left, right) => {
    expect(copyAllChanges({ left, right }, blocksOf(left, right), 'toLeft')).toBe(right);
  });

  it.each(PAIRS)('one change at a time, diffing again, ends equal: %s', (_, left, right) => {
    let texts = { left, right };
    const start = blocksOf(left, right).length;
    for (let step = 0; step < start && blocksOf(texts.left, texts.right).length > 0; step += 1) {
      texts = copyOne(texts.left, texts.right, 0, 'toRight');
    }
    expect(blocksOf(texts.left, texts.right)).toEqual([]);
    expect(texts.right).toBe(left);
  });

  it('copies exactly the one change asked for and leaves the others', () => {
    const left = 'a\nB\nc\nD\ne\n';
    const right = 'a\nb\nc\nd\ne\n';
    expect(copyOne(left, right, 1, 'toRight').right).toBe('a\nb\nc\nD\ne\n');
    expect(copyOne(left, right, 0, 'toLeft').left).toBe('a\nb\nc\nD\ne\n');
  });

  it('gives a copied last line a break when lines follow it in the target', () => {
    // The left's last line "z" has no break; on the right it lands before "c".
    const left = 'a\nz';
    const right = 'a\nb\nc\n';
    const blocks = blocksOf(left, right);
    const r = copyChange({ left, right }, blocks[0]!, 'toRight');
    expect(contents(applyReplacement(right, r))).toEqual(contents(left));
    expect(applyReplacement(right, r)).toBe('a\nz');
  });

  it('gives copied lines the break of a target whose breaks are all alike', () => {
    expect(copyOne('a\r\nX\r\nc\r\n', 'a\nb\nc\n', 0, 'toRight').right).toBe('a\nX\nc\n');
    expect(copyOne('a\nX\nY\nc\n', 'a\r\nb\r\nc\r\n', 0, 'toRight').right).toBe(
      'a\r\nX\r\nY\r\nc\r\n',
    );
  });

  it('keeps the lines as they were written in a target of mixed breaks', () => {
    expect(copyOne('a\nX\nc\n', 'a\r\nb\nc\r\n', 0, 'toRight').right).toBe('a\r\nX\nc\r\n');
  });

  it('matches line contents in random pairs, whatever their breaks', () => {
    let seed = 7;
    const next = () => {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      return seed;
    };
    const breaks = ['\n', '\r\n', '\r'];
    const text = () => {
      const n = next() % 8;
      let out = '';
      for (let i = 0; i < n; i += 1) out += 'abc'[next() % 3]! + breaks[next() % 3]!;
      if (next() % 3 === 0) out += 'abc'[next() % 3]!;
      return out;
    };
    for (let round = 0; round < 400; round += 1) {
      const left = text();
      const right = text();
      const copied = copyAllChanges({ left, right }, blocksOf(left, right), 'toRight');
      expect(contents(copied), JSON.stringify({ left, right })).toEqual(contents(left));
    }
  });
});

describe('change blocks', () => {
  it('places a change one side lacks where its lines would go', () => {
    const blocks = blocksOf('a\nb\nc\n', 'a\nc\n');
    expect(blocks).toEqual([
      {
        id: 'h1',
        firstRow: 1,
        lastRow: 1,
        left: { start: 1, end: 2 },
        right: { start: 1, end: 1 },
      },
    ]);
  });
  it('indexes lines where the diff splits them, for any mix of breaks', () => {
    const pieces = ['a', '一', '𠮷', '\n', '\r\n', '\r', ''];
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) % pieces.length;
    const texts = ['', '\n', '\r', '\r\n', 'a', 'a\r\rb\n\r\nc'];
    for (let t = 0; t < 200; t += 1) {
      texts.push(Array.from({ length: t % 17 }, () => pieces[next()]).join(''));
    }
    for (const text of texts) {
      const index = lineIndex(text);
      const lines = splitLines(text);
      expect(index.length, JSON.stringify(text)).toBe(lines.length);
      expect([...index.starts.slice(0, index.length)]).toEqual(lines.map((l) => l.start));
      const breaks = ['', '\n', '\r\n', '\r'];
      expect([...index.breaks.slice(0, index.length)].map((k) => breaks[k])).toEqual(
        lines.map((l) => l.lineBreak),
      );
    }
  });
});
