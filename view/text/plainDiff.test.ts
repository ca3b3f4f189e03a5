import { describe, expect, it } from 'vitest';
import { diffTextPlain } from './plainDiff';

const brief = (text: string, other: string, ignoreWhitespace = false) =>
  diffTextPlain(text, other, ignoreWhitespace).lines.map(
    (row) => `${row.type}:${row.leftContent ?? '-'}|${row.rightContent ?? '-'}`,
  );

describe('diffTextPlain', () => {
  it('gives no rows for two empty texts', () => {
    expect(diffTextPlain('', '', false)).toEqual({
      lines: [],
      stats: { added: 0, removed: 0, modified: 0, unchanged: 0, total: 0 },
      leftEol: 'none',
      rightEol: 'none',
      leftNoNewlineAtEof: false,
      rightNoNewlineAtEof: false,
    });
  });

  it('marks the last row of a side that lacks a final break', () => {
    const result = diffTextPlain('a\nb', 'a\nc\n', false);
    expect(result.lines).toEqual([
      {
        type: 'equal',
        leftLineNo: 1,
        rightLineNo: 1,
        leftContent: 'a',
        rightContent: 'a',
        leftNoNewlineAtEof: false,
        rightNoNewlineAtEof: false,
      },
      {
        type: 'modified',
        leftLineNo: 2,
        rightLineNo: 2,
        leftContent: 'b',
        rightContent: 'c',
        leftNoNewlineAtEof: true,
        rightNoNewlineAtEof: false,
      },
    ]);
    expect(result.leftEol).toBe('lf');
    expect(result.rightEol).toBe('lf');
    expect([result.leftNoNewlineAtEof, result.rightNoNewlineAtEof]).toEqual([true, false]);
  });

  it.each([
    ['a\r\nb\r\n', 'crlf'],
    ['a\nb\r\n', 'mixed'],
    ['a\rb', 'mixed'],
    ['single', 'none'],
  ] as const)('reports the line endings of %j as %s', (text, eol) => {
    expect(diffTextPlain(text, '', false).leftEol).toBe(eol);
  });

  it('splits on CRLF, LF and a lone CR without an extra final line', () => {
    expect(brief('x\r\ny\rz\n', 'x\ny\nz')).toEqual(['equal:x|x', 'equal:y|y', 'equal:z|z']);
  });

  it('compares lines by collapsed and trimmed whitespace when asked', () => {
    expect(brief('a  b\n', ' a b \n', true)).toEqual(['equal:a  b| a b ']);
    expect(brief('a  b\n', ' a b \n', false)).toEqual(['modified:a  b| a b ']);
  });

  it('lets a single blank line contribute nothing when whitespace is ignored', () => {
    expect(brief('   ', 'x', true)).toEqual(['added:-|x']);
    expect(brief('   \n\n', 'x', true)).toEqual(['modified:   |x', 'removed:|-']);
  });

  it('pairs three removed lines with one added line as one modified and two removed rows', () => {
    const result = diffTextPlain('keep\nr1\nr2\nr3\nend\n', 'keep\nnew\nend\n', false);
    expect(result.lines.map((row) => row.type)).toEqual([
      'equal',
      'modified',
      'removed',
      'removed',
      'equal',
    ]);
    expect(result.stats).toEqual({ added: 0, removed: 2, modified: 1, unchanged: 2, total: 5 });
  });

  it('changes the fewest lines on random texts', () => {
    let state = 17;
    const rnd = () => (state = (state * 1103515245 + 12345) & 0x7fffffff) / 0x80000000;
    const text = () =>
      Array.from({ length: Math.floor(rnd() * 12) }, () => 'abc'[Math.floor(rnd() * 3)]).join('\n');
    for (let t = 0; t < 500; t++) {
      const left = text();
      const right = text();
      const a = left === '' ? [] : left.split('\n');
      const b = right === '' ? [] : right.split('\n');
      const lcs = Array.from({ length: a.length + 1 }, () =>
        new Array<number>(b.length + 1).fill(0),
      );
      for (let i = 1; i <= a.length; i++)
        for (let j = 1; j <= b.length; j++)
          lcs[i]![j] =
            a[i - 1] === b[j - 1]
              ? lcs[i - 1]![j - 1]! + 1
              : Math.max(lcs[i - 1]![j]!, lcs[i]![j - 1]!);
      const result = diffTextPlain(left, right, false);
      expect(result.stats.unchanged).toBe(lcs[a.length]![b.length]!);
      const leftRows = result.lines.filter((row) => row.leftLineNo !== null);
      expect(leftRows.map((row) => row.leftContent)).toEqual(a);
      expect(result.lines.filter((row) => row.rightLineNo !== null).length).toBe(b.length);
    }
  });
});
