import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import {
  autoResolvedCount,
  editsOverlap,
  mergedText,
  threeWayMerge,
  type ConflictChoice,
  type MergeEdit,
} from './threeWayMerge';
import { carryChoices, mergeBlocks, twoWayMergedText } from './twoWayMerge';

const text = (...lines: string[]) => lines.map((l) => l + '\n').join('');
const kinds = (base: string, left: string, right: string) =>
  threeWayMerge(base, left, right).hunks.map((h) => h.kind);

describe('three-way merge', () => {
  it('takes a change of each side into its own group: a B c and a b C give a B C', () => {
    const result = threeWayMerge(text('a', 'b', 'c'), text('a', 'B', 'c'), text('a', 'b', 'C'));
    expect(result.hunks.map((h) => h.kind)).toEqual(['unchanged', 'left', 'right']);
    expect(result.conflictCount).toBe(0);
    expect(result.mergedLines).toEqual(['a', 'B', 'C']);
    expect(mergedText(result, new Map())).toBe(text('a', 'B', 'C'));
    expect(autoResolvedCount(result)).toBe(2);
  });

  it.each<[ConflictChoice | undefined, string]>([
    ['both', text('a', 'X', 'Y', 'c')],
    ['base', text('a', 'b', 'c')],
    ['left', text('a', 'X', 'c')],
    ['right', text('a', 'Y', 'c')],
    [undefined, text('a', 'c')],
  ])(
    'leaves a X c against a Y c as one conflict; choosing %s gives the merged text',
    (choice, merged) => {
      const result = threeWayMerge(text('a', 'b', 'c'), text('a', 'X', 'c'), text('a', 'Y', 'c'));
      expect(result.conflictCount).toBe(1);
      expect(result.mergedLines).toBeNull();
      const index = result.hunks.findIndex((h) => h.kind === 'conflict');
      expect(result.hunks[index]).toMatchObject({ baseStart: 1, baseEnd: 2, baseLines: ['b'] });
      const choices = new Map<number, ConflictChoice>(choice ? [[index, choice]] : []);
      expect(mergedText(result, choices)).toBe(merged);
    },
  );

  it('takes the same insertion on both sides once', () => {
    const result = threeWayMerge(text('a', 'b'), text('a', 'new', 'b'), text('a', 'new', 'b'));
    expect(result.hunks.map((h) => h.kind)).toEqual(['unchanged', 'both-same', 'unchanged']);
    expect(result.mergedLines).toEqual(['a', 'new', 'b']);
  });

  it('does not conflict an insertion right before a line the other side changes', () => {
    expect(kinds(text('a', 'b', 'c'), text('a', 'ins', 'b', 'c'), text('a', 'B', 'c'))).toEqual([
      'unchanged',
      'left',
      'right',
      'unchanged',
    ]);
    expect(
      threeWayMerge(text('a', 'b', 'c'), text('a', 'ins', 'b', 'c'), text('a', 'B', 'c'))
        .mergedLines,
    ).toEqual(['a', 'ins', 'B', 'c']);
  });

  it('conflicts two different insertions at one place and an insertion inside a replaced range', () => {
    expect(kinds(text('a', 'b'), text('a', 'L', 'b'), text('a', 'R', 'b'))).toContain('conflict');
    const edit = (baseStart: number, baseEnd: number): MergeEdit => ({
      side: 'left',
      baseStart,
      baseEnd,
      lines: [],
    });
    expect(editsOverlap(edit(2, 2), edit(1, 4))).toBe(true);
    expect(editsOverlap(edit(1, 1), edit(1, 4))).toBe(false);
    expect(editsOverlap(edit(4, 4), edit(1, 4))).toBe(false);
    expect(editsOverlap(edit(1, 3), edit(2, 5))).toBe(true);
    expect(editsOverlap(edit(1, 3), edit(3, 5))).toBe(false);
  });

  it('follows the side that changed the final newline', () => {
    const base = 'a\nb\n';
    expect(mergedText(threeWayMerge(base, 'a\nb', base), new Map())).toBe('a\nb');
    expect(mergedText(threeWayMerge(base, base, 'a\nB'), new Map())).toBe('a\nB');
    expect(mergedText(threeWayMerge('a\nb', 'a\nb', 'a\nB'), new Map())).toBe('a\nB');
    expect(threeWayMerge('x\r\ny\r\n', 'x\r\n', 'x\r\ny\r\n').baseEol).toBe('crlf');
  });

  it('merges empty texts into an empty text', () => {
    const result = threeWayMerge('', '', '');
    expect(result.hunks).toEqual([]);
    expect(mergedText(result, new Map())).toBe('');
  });
});

describe('two-way merge', () => {
  const rows = diffTextPlain(text('a', 'b', 'c', 'd'), text('a', 'B', 'c', 'd', 'e'), false).lines;

  it('starts every block at the right and joins lines without a final break', () => {
    const blocks = mergeBlocks(rows);
    expect(blocks.length).toBe(2);
    expect(twoWayMergedText(rows, blocks, new Map())).toBe('a\nB\nc\nd\ne');
    expect(twoWayMergedText(rows, blocks, new Map([[blocks[0]!.start, 'left']]))).toBe(
      'a\nb\nc\nd\ne',
    );
  });

  it('with both, gives a modified row both lines and an equal-looking pair its line once', () => {
    const same = [
      {
        type: 'modified' as const,
        leftLineNo: 1,
        rightLineNo: 1,
        leftContent: 'x',
        rightContent: 'x',
        leftNoNewlineAtEof: false,
        rightNoNewlineAtEof: false,
      },
    ];
    const blocks = mergeBlocks(rows);
    const both = new Map(blocks.map((b) => [b.start, 'both' as const]));
    expect(twoWayMergedText(rows, blocks, both)).toBe('a\nb\nB\nc\nd\ne');
    expect(twoWayMergedText(same, mergeBlocks(same), new Map([[0, 'both']]))).toBe('x');
  });

  it('keeps choices of blocks that still start at the same row', () => {
    const choices = new Map([
      [1, 'left' as const],
      [7, 'both' as const],
    ]);
    expect([
      ...carryChoices(choices, [
        { start: 1, end: 2 },
        { start: 5, end: 5 },
      ]),
    ]).toEqual([[1, 'left']]);
  });
});

// Clean merges must agree with git merge-file on the same three files.
describe('agreement with git merge-file', () => {
  const dir = mkdtempSync(join(tmpdir(), 'kv-merge-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  let seed = 4242;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  let fresh = 0;
  // Unique lines keep the alignment unambiguous, so the two tools see the same edits.
  const mutate = (lines: string[], tag: string): string[] => {
    const out: string[] = [];
    for (const line of lines) {
      const roll = random();
      if (roll < 0.03) continue;
      if (roll < 0.06) out.push(`${tag} changed ${fresh++}`);
      else out.push(line);
      if (random() < 0.03) out.push(`${tag} added ${fresh++}`);
    }
    return out;
  };

  it('gives the same text on every merge that git finds clean', () => {
    let clean = 0;
    for (let round = 0; round < 100; round++) {
      const base = Array.from(
        { length: 5 + Math.floor(random() * 40) },
        (_, i) => `line ${round}.${i}`,
      );
      const left = mutate(base, 'L');
      const right = mutate(base, 'R');
      const files = { base: text(...base), left: text(...left), right: text(...right) };
      if (round % 5 === 0) files.left = files.left.replace(/\n$/, '');
      for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, name), content);
      let merged: string;
      try {
        merged = execFileSync('git', ['merge-file', '-p', 'left', 'base', 'right'], {
          cwd: dir,
          encoding: 'utf8',
        });
      } catch {
        continue; // git reports conflicts: our grouping may differ on adjacency
      }
      const ours = threeWayMerge(files.base, files.left, files.right);
      expect(ours.conflictCount, `round ${round}`).toBe(0);
      expect(mergedText(ours, new Map()), `round ${round}`).toBe(merged);
      clean++;
    }
    expect(clean).toBeGreaterThan(30);
  });
});
