import { describe, expect, it } from 'vitest';
import { diffTextPlain, diffTextPlainWithinBudget } from './plainDiff';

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

  it('changes the fewest lines when many lines occur on one side only', () => {
    let state = 23;
    const rnd = () => (state = (state * 1103515245 + 12345) & 0x7fffffff) / 0x80000000;
    let fresh = 0;
    const text = () =>
      Array.from({ length: Math.floor(rnd() * 12) }, () =>
        rnd() < 0.4 ? `new ${fresh++}` : 'abc'[Math.floor(rnd() * 3)],
      ).join('\n');
    for (let t = 0; t < 500; t++) {
      const left = text();
      const right = text();
      const a = left === '' ? [] : left.split('\n');
      const b = right === '' ? [] : right.split('\n');
      let previous = new Array<number>(b.length + 1).fill(0);
      for (let i = 1; i <= a.length; i++) {
        const row = new Array<number>(b.length + 1).fill(0);
        for (let j = 1; j <= b.length; j++)
          row[j] =
            a[i - 1] === b[j - 1] ? previous[j - 1]! + 1 : Math.max(previous[j]!, row[j - 1]!);
        previous = row;
      }
      const result = diffTextPlain(left, right, false);
      expect(result.stats.unchanged).toBe(previous[b.length]!);
      expect(
        result.lines.filter((row) => row.leftLineNo !== null).map((row) => row.leftContent),
      ).toEqual(a);
      expect(
        result.lines.filter((row) => row.rightLineNo !== null).map((row) => row.rightContent),
      ).toEqual(b);
      for (const row of result.lines) {
        if (row.type === 'equal') expect(row.leftContent).toBe(row.rightContent);
      }
      // Removed lines pair with the added lines of their gap: no removed row follows an added one.
      const types = result.lines.map((row) => row.type).join(' ');
      expect(types).not.toMatch(/added removed/);
    }
  });

  it('pairs changed lines that were set aside with the lines around them', () => {
    expect(brief('keep\nold 1\nold 2\nend\n', 'keep\nnew 1\nend\nnew 2\n')).toEqual([
      'equal:keep|keep',
      'modified:old 1|new 1',
      'removed:old 2|-',
      'equal:end|end',
      'added:-|new 2',
    ]);
  });

  it('gives up past the work budget and only there', () => {
    const lines = (pick: (i: number) => boolean) =>
      Array.from({ length: 20000 }, (_, i) => (pick(i) ? 'a' : 'b')).join('\n');
    // Two lines, spread differently: a long search.
    const left = lines((i) => i % 10 !== 0);
    const right = lines((i) => i % 10 === 0);
    expect(diffTextPlainWithinBudget(left, right, false, 1_000_000)).toBeNull();
    const small = diffTextPlainWithinBudget('a\nb\nc\n', 'a\nc\n', false, 1_000_000);
    expect(small).toEqual(diffTextPlain('a\nb\nc\n', 'a\nc\n', false));
    // Half the lines changed into new ones costs the search nothing.
    const base = Array.from({ length: 50000 }, (_, i) => `line ${i}`);
    const changed = base.map((line, i) => (i % 2 === 0 ? line : `${line} changed`));
    const half = diffTextPlainWithinBudget(base.join('\n'), changed.join('\n'), false, 1000);
    expect(half?.stats).toEqual({
      added: 0,
      removed: 0,
      modified: 25000,
      unchanged: 25000,
      total: 50000,
    });
  });

  it.each([
    ['CRLF head, LF tail', 'a\r\nb\r\nc\n', 'a\r\nX\r\nc\n', 'mixed', 'mixed'],
    ['CRLF head, CRLF tail', 'a\r\nb\r\nc\r\n', 'a\r\nX\nc\r\n', 'crlf', 'mixed'],
    ['a lone CR in the tail', 'a\nb\nc\rd\n', 'a\nX\nc\rd\n', 'mixed', 'mixed'],
    ['the break of the changed line differs only', 'a\nb\r\nc\n', 'a\nb\nc\n', 'mixed', 'lf'],
  ])('keeps line endings whole when the common ends are cut off (%s)', (_, l, r, le, re) => {
    const result = diffTextPlain(l, r, false);
    expect([result.leftEol, result.rightEol]).toEqual([le, re]);
    const contents = (t: string) => t.split(/\r\n|\r|\n/).slice(0, -1);
    expect(
      result.lines.flatMap((row) => (row.leftContent === null ? [] : [row.leftContent])),
    ).toEqual(contents(l));
    expect(
      result.lines.flatMap((row) => (row.rightContent === null ? [] : [row.rightContent])),
    ).toEqual(contents(r));
  });

  it('gives identical texts equal rows only, the missing final break on the last', () => {
    const result = diffTextPlain('a\nb\nc', 'a\nb\nc', false);
    expect(result.lines.map((row) => [row.type, row.leftNoNewlineAtEof])).toEqual([
      ['equal', false],
      ['equal', false],
      ['equal', true],
    ]);
  });
});
