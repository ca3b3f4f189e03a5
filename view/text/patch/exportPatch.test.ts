import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { exportPatch, patchFileName } from './exportPatch';
import { readPatch } from './readPatch';

describe('patch export', () => {
  it('writes the header, a hunk with 3 lines of context and its counts', () => {
    const left = 'a\nb\nc\nd\ne\nf\ng\nh\n';
    const right = 'a\nb\nc\nD\ne\nf\ng\nh\n';
    expect(exportPatch(left, right, 'x.txt', 'y.txt')).toBe(
      [
        '--- a/x.txt',
        '+++ b/y.txt',
        '@@ -1,7 +1,7 @@',
        ' a',
        ' b',
        ' c',
        '-d',
        '+D',
        ' e',
        ' f',
        ' g',
        '',
      ].join('\n'),
    );
  });

  it('is the header and a final LF when nothing changed', () => {
    expect(exportPatch('a\n', 'a\n', 'l', 'r')).toBe('--- a/l\n+++ b/r\n');
  });

  it('merges windows that touch and keeps those apart that do not', () => {
    const lines = Array.from({ length: 20 }, (_, i) => `l${i}`);
    const change = (at: number[]) =>
      lines.map((line, i) => (at.includes(i) ? line.toUpperCase() : line)).join('\n') + '\n';
    const base = lines.join('\n') + '\n';
    const hunks = (at: number[]) =>
      exportPatch(base, change(at), 'f', 'f')
        .split('\n')
        .filter((l) => l.startsWith('@@')).length;
    expect(hunks([2, 9])).toBe(1); // windows 0–5 and 6–12 touch
    expect(hunks([2, 10])).toBe(2); // 0–5 and 7–13 leave row 6 between them
  });

  it('marks every row when only CR LF against LF differs: each line removed with its CR and added without', () => {
    const patch = exportPatch('a\r\nb\r\n', 'a\nb\n', 'f', 'f');
    expect(patch).toBe('--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\r\n-b\r\n+a\n+b\n');
  });

  it('marks the last row when only the left text lacks a final newline', () => {
    const patch = exportPatch('a\nb\nc', 'a\nb\nc\n', 'f', 'f');
    expect(patch).toBe(
      '--- a/f\n+++ b/f\n@@ -1,3 +1,3 @@\n a\n b\n-c\n\\ No newline at end of file\n+c\n',
    );
  });

  it('starts an empty side at the number of lines before the hunk', () => {
    expect(exportPatch('', 'x\ny\n', 'f', 'f')).toContain('@@ -0,0 +1,2 @@');
    expect(exportPatch('a\nb\nc\nd\n', 'a\nb\nc\nd\ne\n', 'f', 'f')).toContain('@@ -2,3 +2,4 @@');
  });

  it('writes a moved function as its removal and its addition, which GNU patch applies', () => {
    const fn = ['function alpha(items) {', '  const total = items.length;', '  return total;', '}'];
    const rest = Array.from({ length: 12 }, (_, i) => `line ${i}`);
    const left = `${[...fn, ...rest].join('\n')}\n`;
    const right = `${[...rest, ...fn].join('\n')}\n`;
    const patch = exportPatch(left, right, 'f.js', 'f.js');
    expect(patch.split('\n').filter((l) => l.startsWith('-') && !l.startsWith('---'))).toHaveLength(
      4,
    );
    expect(patch.split('\n').filter((l) => l.startsWith('+') && !l.startsWith('+++'))).toHaveLength(
      4,
    );
    const dir = mkdtempSync(join(tmpdir(), 'kv-export-moved-'));
    try {
      writeFileSync(join(dir, 'change.patch'), patch);
      writeFileSync(join(dir, 'f.js'), left);
      execFileSync('patch', ['--binary', '-s', '-p1', '-i', 'change.patch'], { cwd: dir });
      expect(readFileSync(join(dir, 'f.js'), 'utf8')).toBe(right);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('ends a name holding a space with a tab, so that GNU patch and git apply both find the file', () => {
    const dir = mkdtempSync(join(tmpdir(), 'kv-export-name-'));
    try {
      const patch = exportPatch('a\nb\n', 'a\nB\n', 'my notes.txt', 'my notes.txt');
      expect(patch.startsWith('--- a/my notes.txt\t\n+++ b/my notes.txt\t\n')).toBe(true);
      writeFileSync(join(dir, 'change.patch'), patch);
      writeFileSync(join(dir, 'my notes.txt'), 'a\nb\n');
      execFileSync('patch', ['--binary', '-s', '-p1', '-i', 'change.patch'], { cwd: dir });
      expect(readFileSync(join(dir, 'my notes.txt'), 'utf8')).toBe('a\nB\n');
      writeFileSync(join(dir, 'my notes.txt'), 'a\nb\n');
      execFileSync('git', ['apply', 'change.patch'], { cwd: dir });
      expect(readFileSync(join(dir, 'my notes.txt'), 'utf8')).toBe('a\nB\n');
      expect(readPatch(patch).files[0]!.newPath).toBe('my notes.txt');
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('names the file after both sides with path separators replaced', () => {
    expect(patchFileName('src/a.ts', 'C:\\b.ts')).toBe('src_a.ts_vs_C:_b.ts.patch');
    expect(patchFileName('', 'b')).toBe('(untitled)_vs_b.patch');
  });

  it('reads back with the patch reader into the same changes', () => {
    const left = 'one\ntwo\nthree\nfour\n';
    const right = 'one\n2\nthree\nfour\nfive\n';
    const read = readPatch(exportPatch(left, right, 'f', 'f')).files[0]!;
    expect([read.added, read.removed]).toEqual([2, 1]);
  });
});

// Round trips through tools nobody here wrote: the exported patch applied to
// the left text must give the right text byte for byte.
describe('exported patches applied with GNU patch and git apply', () => {
  const dir = mkdtempSync(join(tmpdir(), 'kv-export-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  const lines = (n: number, tag = 'line') => Array.from({ length: n }, (_, i) => `${tag} ${i + 1}`);
  const cases: [string, string, string][] = [
    [
      'a change in the middle',
      lines(12).join('\n') + '\n',
      lines(12).join('\n').replace('line 6', 'six') + '\n',
    ],
    ['CR LF against LF', 'a\r\nb\r\nc\r\n', 'a\nb\nc\n'],
    ['LF against CR LF with a change', 'a\nb\nc\n', 'a\r\nB\r\nc\r\n'],
    [
      'CR LF on both sides',
      lines(9).join('\r\n') + '\r\n',
      lines(9).join('\r\n').replace('line 2', 'two') + '\r\n',
    ],
    ['left lacks the final newline', 'a\nb\nc', 'a\nb\nc\n'],
    ['right lacks the final newline', 'a\nb\nc\n', 'a\nb\nc'],
    ['both lack it and the last line changes', 'a\nb\nc', 'a\nb\nC'],
    ['CR LF and a missing final newline', 'a\r\nb\r\nc', 'a\r\nB\r\nc\r\n'],
    ['an empty left text', '', 'new\nlines\n'],
    ['everything removed', 'old\nlines\n', ''],
    ['insertions at both ends', 'm\n', 'first\nm\nlast\n'],
    [
      'changes that share a window',
      lines(30).join('\n') + '\n',
      lines(30)
        .map((l, i) => (i % 7 === 3 ? l + '!' : l))
        .join('\n') + '\n',
    ],
  ];
  // A few random pairs over a tiny alphabet, so that repeated lines test the alignment too.
  let seed = 12345;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  for (let n = 0; n < 12; n++) {
    const make = () => {
      const count = Math.floor(random() * 14);
      const text = Array.from({ length: count }, () => 'abcde'[Math.floor(random() * 5)]).join(
        '\n',
      );
      const ending = random();
      return count === 0 ? '' : ending < 0.7 ? text + '\n' : text;
    };
    cases.push([`random pair ${n + 1}`, make(), make()]);
  }
  cases.push(
    ['a CR LF line turned LF among LF lines', 'a\nb\r\n', 'a\n'],
    ['mixed endings that change only', 'x\r\ny\n', 'x\ny\n'],
    ['lone CR line ends', 'a\rb\rc\r', 'a\rB\rc\r'],
    ['lone CR against LF', 'a\rb\r', 'a\nb\n'],
    ['lone CR inside LF lines', 'p\rq\nr\n', 'p\nq\nr\n'],
    ['CR at the very end, no LF', 'a\nb\r', 'a\nb'],
    // What a comparison may ignore is still in the texts, and so in the patch.
    ['whitespace only', 'a b\nx\n', 'a  b\ny\n'],
    ['tabs against spaces', '\tindent\nkeep\n', '    indent\nkeep\n'],
    ['JSON keys reordered', '{\n  "b": 1,\n  "a": 2\n}\n', '{\n  "a": 2,\n  "b": 1\n}\n'],
    ['case only', 'Hello\nWorld\n', 'hello\nworld\n'],
    ['Japanese, full-width space', 'あ　い\r\nう\r\n', 'あ い\r\nう\r\n'],
  );
  // Random pairs of mixed endings (LF, CR LF, lone CR, none at the end) over a tiny alphabet.
  const endings = ['\n', '\r\n', '\r', '\n', '\r\n'];
  for (let n = 0; n < 40; n++) {
    const make = () => {
      const count = Math.floor(random() * 10);
      let text = '';
      for (let i = 0; i < count; i++) {
        text += 'abc'[Math.floor(random() * 3)];
        if (i < count - 1 || random() < 0.7) text += endings[Math.floor(random() * endings.length)];
      }
      return text;
    };
    const left = make();
    // Often the right side is the left with some endings swapped, the case that used to be lost.
    const right =
      random() < 0.5
        ? left.replace(/\r\n|\n|\r/g, (e) =>
            random() < 0.3 ? endings[Math.floor(random() * 3)]! : e,
          )
        : make();
    cases.push([`random mixed pair ${n + 1}`, left, right]);
  }

  it.each(cases)('%s', (_name, left, right) => {
    const patch = exportPatch(left, right, 'file.txt', 'file.txt');
    // Equal texts give the header alone, which both tools refuse as holding no change.
    if (left === right) {
      expect(patch).toBe('--- a/file.txt\n+++ b/file.txt\n');
      return;
    }
    const patchPath = join(dir, 'change.patch');
    writeFileSync(patchPath, patch);

    const viaPatch = join(dir, 'patched.txt');
    writeFileSync(join(dir, 'left.txt'), left);
    execFileSync('patch', ['--binary', '-s', '-o', viaPatch, join(dir, 'left.txt'), patchPath]);
    expect(readFileSync(viaPatch, 'latin1')).toBe(Buffer.from(right).toString('latin1'));

    writeFileSync(join(dir, 'file.txt'), left);
    execFileSync('git', ['apply', '--whitespace=nowarn', patchPath], { cwd: dir });
    expect(readFileSync(join(dir, 'file.txt'), 'latin1')).toBe(
      Buffer.from(right).toString('latin1'),
    );
  });
});

// Names as the tools find them again: GNU patch takes the left name (the file
// that exists), git apply the right one; the reader gives both back.
describe('names in exported patches, with GNU patch and git apply', () => {
  const dir = mkdtempSync(join(tmpdir(), 'kv-export-names-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  it.each<[string, string, string]>([
    ['a tab', 'tab\tname.txt', 'tab\tname.txt'],
    ['a line break', 'two\nlines.txt', 'two\nlines.txt'],
    ['another control character', 'bell\u0007.txt', 'bell\u0007.txt'],
    ['Japanese and a space', '日本語 メモ.txt', '日本語 メモ.txt'],
    ['a quote and a backslash', 'q"uo\\te.txt', 'q"uo\\te.txt'],
    ['a folder', 'sub/x.txt', 'sub/x.txt'],
    ['two different names', 'old name.txt', 'new name.txt'],
    ['a tab in one of two names', 'plain.txt', 'with\ttab.txt'],
  ])('%s', (_name, leftName, rightName) => {
    const left = 'keep\nold\nkeep\n';
    const right = 'keep\nnew\nkeep\n';
    const patch = exportPatch(left, right, leftName, rightName);
    const read = readPatch(patch).files[0]!;
    expect([read.oldPath, read.newPath]).toEqual([leftName, rightName]);
    const patchPath = join(dir, 'names.patch');
    writeFileSync(patchPath, patch);
    for (const [tool, name, args] of [
      ['patch', leftName, ['--binary', '-s', '-p1', '-i', patchPath]],
      ['git', rightName, ['apply', patchPath]],
    ] as const) {
      const work = mkdtempSync(join(dir, 'work-'));
      mkdirSync(dirname(join(work, name)), { recursive: true });
      writeFileSync(join(work, name), left);
      execFileSync(tool, args, { cwd: work, stdio: 'pipe' });
      expect(readFileSync(join(work, name), 'utf8'), tool).toBe(right);
    }
  });
});
