import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import {
  autoResolvedCount,
  editsOverlap,
  mergedOutput,
  mergedText,
  openConflictCount,
  threeWayMerge,
  type ConflictChoice,
  type MergeEdit,
} from './threeWayMerge';
import { carryChoices, lineBreaksOf, mergeBlocks, twoWayMergedText } from './twoWayMerge';

const text = (...lines: string[]) => lines.map((l) => l + '\n').join('');
const kinds = (base: string, left: string, right: string) =>
  threeWayMerge(base, left, right).hunks.map((h) => h.kind);

describe('three-way merge', () => {
  it('takes a change of each side into its own group: a B c and a b C give a B C', () => {
    const result = threeWayMerge(text('a', 'b', 'c'), text('a', 'B', 'c'), text('a', 'b', 'C'));
    expect(result.hunks.map((h) => h.kind)).toEqual(['unchanged', 'left', 'right']);
    expect(result.conflictCount).toBe(0);
    expect(result.mergedLines).toEqual(['a\n', 'B\n', 'C\n']);
    expect(mergedText(result, new Map())).toBe(text('a', 'B', 'C'));
    expect(autoResolvedCount(result)).toBe(2);
  });

  it.each<[ConflictChoice | undefined, string]>([
    ['both', text('a', 'X', 'Y', 'c')],
    ['base', text('a', 'b', 'c')],
    ['left', text('a', 'X', 'c')],
    ['right', text('a', 'Y', 'c')],
    [
      undefined,
      text('a', '<<<<<<< 左', 'X', '||||||| 共通祖先', 'b', '=======', 'Y', '>>>>>>> 右', 'c'),
    ],
  ])(
    'leaves a X c against a Y c as one conflict; choosing %s gives the merged text',
    (choice, merged) => {
      const result = threeWayMerge(text('a', 'b', 'c'), text('a', 'X', 'c'), text('a', 'Y', 'c'));
      expect(result.conflictCount).toBe(1);
      expect(result.mergedLines).toBeNull();
      const index = result.hunks.findIndex((h) => h.kind === 'conflict');
      expect(result.hunks[index]).toMatchObject({ baseStart: 1, baseEnd: 2, baseLines: ['b\n'] });
      const choices = new Map<number, ConflictChoice>(choice ? [[index, choice]] : []);
      expect(mergedText(result, choices)).toBe(merged);
    },
  );

  it('takes the same insertion on both sides once', () => {
    const result = threeWayMerge(text('a', 'b'), text('a', 'new', 'b'), text('a', 'new', 'b'));
    expect(result.hunks.map((h) => h.kind)).toEqual(['unchanged', 'both-same', 'unchanged']);
    expect(result.mergedLines).toEqual(['a\n', 'new\n', 'b\n']);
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
    ).toEqual(['a\n', 'ins\n', 'B\n', 'c\n']);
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

  it.each<[string, string, string, 'left' | 'right' | 'both', string]>([
    ['CR LF on both sides', 'a\r\nb\r\nc\r\n', 'a\r\nB\r\nc\r\n', 'right', 'a\r\nB\r\nc\r\n'],
    ['both ways, CR LF', 'a\r\nb\r\n', 'a\r\nB\r\n', 'both', 'a\r\nb\r\nB\r\n'],
    ['mixed: each line its own', 'a\nb\r\nc\n', 'a\nB\r\nc\n', 'left', 'a\nb\r\nc\n'],
    ['no final break stays missing', 'a\r\nb', 'a\r\nB', 'right', 'a\r\nB'],
    ['a final break stays', 'a\nb\n', 'a\nB\n', 'right', 'a\nB\n'],
    [
      'a last line without break followed by another',
      'x\r\ny',
      'x\r\nY\r\nz\r\n',
      'both',
      'x\r\ny\r\nY\r\nz\r\n',
    ],
  ])("keeps the texts' line breaks: %s", (_name, left, right, choice, merged) => {
    const diffRows = diffTextPlain(left, right, false).lines;
    const blocks = mergeBlocks(diffRows);
    const choices = new Map(blocks.map((b) => [b.start, choice]));
    expect(twoWayMergedText(diffRows, blocks, choices, lineBreaksOf(left, right))).toBe(merged);
  });

  // Rows the diff calls equal may differ in their breaks; one side taken everywhere must give
  // that text back byte for byte, the right one (every block's first choice) by default.
  const pairs: [string, string, string][] = [
    ['CR LF against LF around a change', 'a\r\nb\r\nc\r\n', 'a\nB\nc\n'],
    ['one line turned CR LF', 'a\nc\r\na\n', 'a\r\nc\nx\n'],
    ['the right lacks the final break', 'x\ny\nz\n', 'X\ny\nz'],
    ['the left lacks the final break', 'x\ny\nz', 'X\ny\nz\n'],
    ['a removed last line and a missing break', 'a\na\nb\nb', 'b\r\nb\n'],
  ];
  let pairSeed = 99;
  const pairRandom = () => {
    pairSeed = (pairSeed * 1103515245 + 12345) % 2147483648;
    return pairSeed / 2147483648;
  };
  for (let n = 0; n < 60; n++) {
    const make = () => {
      let made = '';
      const count = Math.floor(pairRandom() * 7);
      for (let i = 0; i < count; i++) {
        made += 'abc'[Math.floor(pairRandom() * 3)];
        if (i < count - 1 || pairRandom() < 0.7) made += pairRandom() < 0.4 ? '\r\n' : '\n';
      }
      return made;
    };
    pairs.push([`random pair ${n + 1}`, make(), make()]);
  }
  it.each(pairs)('gives either text back when it is taken everywhere: %s', (_name, left, right) => {
    const diffRows = diffTextPlain(left, right, false).lines;
    const blocks = mergeBlocks(diffRows);
    const breaks = lineBreaksOf(left, right);
    const all = (side: 'left' | 'right') => new Map(blocks.map((b) => [b.start, side]));
    expect(twoWayMergedText(diffRows, blocks, new Map(), breaks)).toBe(right);
    expect(twoWayMergedText(diffRows, blocks, all('right'), breaks)).toBe(right);
    // Without a block there is nothing to choose, and the default is the right.
    if (blocks.length > 0)
      expect(twoWayMergedText(diffRows, blocks, all('left'), breaks)).toBe(left);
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

const hasGit = (() => {
  try {
    execFileSync('git', ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

// Clean merges must agree with git merge-file on the same three files.
describe.skipIf(!hasGit)('agreement with git merge-file', () => {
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
      // A third of the rounds in CR LF, a third with each line's ending chosen by its text, so
      // that a line keeps its ending wherever it goes.
      if (round % 3 === 1) {
        for (const key of ['base', 'left', 'right'] as const) {
          files[key] = files[key].replace(/\n/g, '\r\n');
        }
      } else if (round % 3 === 2) {
        for (const key of ['base', 'left', 'right'] as const) {
          files[key] = files[key].replace(/([^\n]*)\n/g, (_m, line: string) =>
            line.length % 2 === 0 ? `${line}\r\n` : `${line}\n`,
          );
        }
      }
      for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, name), content);
      let merged: string;
      try {
        merged = execFileSync('git', ['merge-file', '-p', 'left', 'base', 'right'], {
          cwd: dir,
          encoding: 'latin1',
        });
      } catch {
        continue; // git reports conflicts: our grouping may differ on adjacency
      }
      const ours = threeWayMerge(files.base, files.left, files.right);
      expect(ours.conflictCount, `round ${round}`).toBe(0);
      expect(Buffer.from(mergedText(ours, new Map())).toString('latin1'), `round ${round}`).toBe(
        merged,
      );
      clean++;
    }
    expect(clean).toBeGreaterThan(30);
  });

  // Repeated lines, blank endings and one-line texts leave the alignment a choice; wherever
  // git still finds the merge clean, ours must be clean and the same bytes.
  it('gives the same text on every clean merge of short texts with repeated lines', () => {
    const pick = (n: number) => Math.floor(random() * n);
    const make = (lines: string[]) => {
      const lf = random() < 0.2 ? '\r\n' : '\n';
      const joined = lines.map((l) => l + lf).join('');
      return random() < 0.15 ? joined.replace(/\r?\n$/, '') : joined;
    };
    const change = (lines: string[], tag: string) => {
      const out: string[] = [];
      for (const line of lines) {
        const roll = random();
        if (roll >= 0.15) out.push(roll < 0.3 ? `${tag}${pick(3)}` : line);
        if (random() < 0.1) out.push(`${tag}+${pick(2)}`);
      }
      return out;
    };
    let clean = 0;
    for (let round = 0; round < 200; round++) {
      const base = Array.from({ length: pick(8) }, () => 'abc'[pick(3)]!);
      const files = {
        base: make(base),
        left: make(change(base, 'L')),
        right: make(change(base, 'R')),
      };
      for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, name), content);
      let merged: string;
      try {
        merged = execFileSync('git', ['merge-file', '-p', 'left', 'base', 'right'], {
          cwd: dir,
          encoding: 'latin1',
        });
      } catch {
        continue;
      }
      const ours = threeWayMerge(files.base, files.left, files.right);
      const label = `round ${round}: ${JSON.stringify(files)}`;
      expect(ours.conflictCount, label).toBe(0);
      expect(mergedText(ours, new Map()), label).toBe(merged);
      clean++;
    }
    expect(clean).toBeGreaterThan(60);
  }, 60_000); // two hundred runs of git: a loaded machine needs longer than the default
});

// Line endings and open conflicts, byte for byte against git merge-file on the same files:
// the clean merges against its plain output, the conflicts against its block with the base.
describe.skipIf(!hasGit)('line endings and conflict blocks against git merge-file', () => {
  const dir = mkdtempSync(join(tmpdir(), 'kv-merge-eol-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));
  const gitMerge = (base: string, left: string, right: string, diff3: boolean) => {
    writeFileSync(join(dir, 'base'), base);
    writeFileSync(join(dir, 'left'), left);
    writeFileSync(join(dir, 'right'), right);
    const labels = diff3 ? ['--diff3', '-L', '左', '-L', '共通祖先', '-L', '右'] : [];
    try {
      return {
        clean: true,
        out: execFileSync('git', ['merge-file', '-p', ...labels, 'left', 'base', 'right'], {
          cwd: dir,
        }),
      };
    } catch (error) {
      return { clean: false, out: (error as { stdout: Buffer }).stdout };
    }
  };
  const ours = (base: string, left: string, right: string) =>
    Buffer.from(mergedText(threeWayMerge(base, left, right), new Map()), 'utf8');

  it.each<[string, string, string, string]>([
    [
      'all CR LF, one change a side',
      'a\r\nb\r\nc\r\nd\r\n',
      'a\r\nB\r\nc\r\nd\r\n',
      'a\r\nb\r\nc\r\nD\r\n',
    ],
    ['all CR LF without a final break', 'a\r\nb\r\nc', 'A\r\nb\r\nc', 'a\r\nb\r\nC'],
    [
      'mixed: each taken line keeps its own',
      'a\nb\r\nc\nd\r\ne\n',
      'a\nB\nc\nd\r\ne\n',
      'a\nb\r\nc\nD\r\ne\n',
    ],
    ['a side turns one line to CR LF', 'a\nb\nc\nd\n', 'a\r\nb\nc\nd\n', 'a\nb\nc\nD\n'],
    ['left drops the final break', 'x\r\ny\r\nz\r\n', 'x\r\ny\r\nz', 'X\r\ny\r\nz\r\n'],
    ['right appends to a text without final break', 'p\nm\nq', 'P\nm\nq', 'p\nm\nq\nr\n'],
    ['both make the same change', 'a\nb\nc\n', 'a\nB\nc\n', 'a\nB\nc\n'],
    ['both delete the same line', 'a\nb\nc\n', 'a\nc\n', 'a\nc\n'],
    [
      'a deletion on one side, an edit elsewhere on the other',
      'a\nb\nc\nd\n',
      'b\nc\nd\n',
      'a\nb\nc\nD\n',
    ],
    ['left empties the file, right leaves it', 'a\nb\n', '', 'a\nb\n'],
    ['an empty base, both add the same', '', 'x\ny\n', 'x\ny\n'],
    ['an empty base, one side adds', '', '', 'x\n'],
    ['all three empty', '', '', ''],
    ['both drop the final break', 'a\nb\n', 'a\nb', 'a\nb'],
    [
      'Japanese in CR LF',
      'あ\r\nい\r\nう\r\nえ\r\n',
      'ア\r\nい\r\nう\r\nえ\r\n',
      'あ\r\nい\r\nう\r\nエ\r\n',
    ],
  ])('merges %s exactly as git does', (_name, base, left, right) => {
    const git = gitMerge(base, left, right, false);
    expect(git.clean).toBe(true);
    expect(ours(base, left, right).equals(git.out)).toBe(true);
  });

  it('keeps CR LF where git sees adjacent changes as one conflict: a B c and a b C give a B C', () => {
    expect(
      mergedText(threeWayMerge('a\r\nb\r\nc\r\n', 'a\r\nB\r\nc\r\n', 'a\r\nb\r\nC\r\n'), new Map()),
    ).toBe('a\r\nB\r\nC\r\n');
  });

  it.each<[string, string, string, string]>([
    ['LF', 'a\nb\nc\n', 'a\nX\nc\n', 'a\nY\nc\n'],
    ['CR LF: the markers take CR LF', 'a\r\nb\r\nc\r\n', 'a\r\nX\r\nc\r\n', 'a\r\nY\r\nc\r\n'],
    ['CR LF at the end without a final break', 'a\r\nb', 'a\r\nX', 'a\r\nY'],
    ['an insertion against another', 'a\nb\n', 'a\nL1\nL2\nb\n', 'a\nR\nb\n'],
    [
      'mixed, with a clean change around it',
      'a\r\nb\nc\r\nd\ne\n',
      'A\r\nb\nX\r\nd\ne\n',
      'a\r\nb\nY\nd\nE\n',
    ],
    ['a deletion against an edit', 'a\nb\nc\n', 'a\nc\n', 'a\nB\nc\n'],
    ['an emptied file against an edit', 'a\nb\n', '', 'a\nB\n'],
    ['an empty base, different additions', '', 'x\n', 'y\n'],
    ['an empty base, additions without a final break', '', 'x', 'y'],
    ['both change the last line, which has no break', 'a\nb', 'a\nB', 'a\nC'],
  ])("writes an open conflict (%s) as git's block with the base", (_name, base, left, right) => {
    const git = gitMerge(base, left, right, true);
    expect(git.clean).toBe(false);
    const result = threeWayMerge(base, left, right);
    expect(result.conflictCount).toBe(1);
    expect(ours(base, left, right).toString('utf8')).toBe(git.out.toString('utf8'));
  });

  it('locates each open conflict block in the merged text and drops it once chosen', () => {
    const result = threeWayMerge(
      text('a', 'b', 'c', 'd'),
      text('a', 'X', 'c', 'D1'),
      text('a', 'Y', 'c', 'D2'),
    );
    expect(result.conflictCount).toBe(2);
    const open = mergedOutput(result, new Map());
    expect(open.conflicts.map((c) => [c.startLine, c.endLine])).toEqual([
      [1, 8],
      [9, 16],
    ]);
    const lines = open.text.split('\n');
    expect(lines[1]).toBe('<<<<<<< 左');
    expect(lines[7]).toBe('>>>>>>> 右');
    const first = open.conflicts[0]!.hunkIndex;
    const chosen = mergedOutput(result, new Map([[first, 'left' as const]]));
    expect(chosen.conflicts.map((c) => c.startLine)).toEqual([3]);
    expect(openConflictCount(result, new Map([[first, 'left' as const]]))).toBe(1);
  });
});
