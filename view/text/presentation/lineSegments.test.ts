import { describe, expect, it } from 'vitest';
import {
  buildLineTree,
  normalizeRanges,
  whitespaceGlyphRuns,
  type InlineRun,
} from './lineSegments';

/** The tree written out as text: [ ] inline mark, { } search hit, < > active hit, | token cut. */
function sketch(content: string, tree: InlineRun[]): string {
  return tree
    .map((outer) => {
      const inner = outer.runs
        .map((run) => {
          const body = run.leaves.map((leaf) => content.slice(leaf.start, leaf.end)).join('|');
          return run.search === 'none' ? body : run.search === 'active' ? `<${body}>` : `{${body}}`;
        })
        .join('');
      return outer.changed ? `[${inner}]` : inner;
    })
    .join('');
}

describe('buildLineTree', () => {
  const content = 'a &amp; <b>';
  // Tokens as a highlighter would give them for this HTML-like text.
  const tokens = [
    { start: 0, end: 2, color: 'var(--x)' },
    { start: 2, end: 7, color: 'var(--entity)' },
    { start: 7, end: 8 },
    { start: 8, end: 11, color: 'var(--tag)' },
  ];

  it('keeps every character exactly once and in order', () => {
    const tree = buildLineTree(
      content.length,
      [[1, 9]],
      [{ start: 3, end: 5, active: false }],
      tokens,
    );
    const leaves = tree.flatMap((o) => o.runs.flatMap((r) => r.leaves));
    expect(leaves.map((l) => content.slice(l.start, l.end)).join('')).toBe(content);
    expect(leaves.every((l, i) => i === 0 || leaves[i - 1]!.end === l.start)).toBe(true);
  });

  it('cuts tokens, not marks, where a mark starts inside an entity or a tag', () => {
    const tree = buildLineTree(content.length, [[4, 10]], [], tokens);
    expect(sketch(content, tree)).toBe('a |&a[mp;| |<b]>');
  });

  it('nests search hits inside inline marks and splits a hit that crosses a mark edge', () => {
    const tree = buildLineTree(
      content.length,
      [[2, 7]],
      [
        { start: 0, end: 1, active: false },
        { start: 5, end: 9, active: true },
      ],
      tokens,
    );
    expect(sketch(content, tree)).toBe('{a} [&am<p;>]< |<>b>');
  });

  it('carries token colours and styles to the leaves', () => {
    const tree = buildLineTree(3, [], [], [{ start: 0, end: 3, color: 'red', fontStyle: 1 }]);
    expect(tree[0]!.runs[0]!.leaves).toEqual([{ start: 0, end: 3, color: 'red', fontStyle: 1 }]);
  });

  it('treats a line without tokens as one plain leaf and an empty line as nothing', () => {
    expect(sketch('plain', buildLineTree(5, [[0, 5]], [], null))).toBe('[plain]');
    expect(buildLineTree(0, [[0, 3]], [], null)).toEqual([]);
  });
});

describe('normalizeRanges', () => {
  it('sorts, clips, merges touching ranges and drops empty ones', () => {
    expect(
      normalizeRanges(
        [
          [5, 9],
          [0, 2],
          [2, 3],
          [7, 12],
          [4, 4],
        ],
        10,
      ),
    ).toEqual([
      [0, 3],
      [5, 10],
    ]);
  });
});

describe('whitespaceGlyphRuns', () => {
  it('shows each space as a middle dot and each tab as an arrow', () => {
    expect(whitespaceGlyphRuns('a  b\t\tc')).toEqual([
      { kind: 'text', text: 'a' },
      { kind: 'space', text: '··' },
      { kind: 'text', text: 'b' },
      { kind: 'tab', text: '→→' },
      { kind: 'text', text: 'c' },
    ]);
  });
});
