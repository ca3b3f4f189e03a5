import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import { exportPatch, patchFileName } from './exportPatch';
import { readPatch } from './readPatch';

const diff = (left: string, right: string) => diffTextPlain(left, right, false);

describe('patch export', () => {
  it('writes the header, a hunk with 3 lines of context and its counts', () => {
    const left = 'a\nb\nc\nd\ne\nf\ng\nh\n';
    const right = 'a\nb\nc\nD\ne\nf\ng\nh\n';
    expect(exportPatch(diff(left, right), 'x.txt', 'y.txt')).toBe(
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
    expect(exportPatch(diff('a\n', 'a\n'), 'l', 'r')).toBe('--- a/l\n+++ b/r\n');
  });

  it('merges windows that touch and keeps those apart that do not', () => {
    const lines = Array.from({ length: 20 }, (_, i) => `l${i}`);
    const change = (at: number[]) =>
      lines.map((line, i) => (at.includes(i) ? line.toUpperCase() : line)).join('\n') + '\n';
    const base = lines.join('\n') + '\n';
    const hunks = (at: number[]) =>
      exportPatch(diff(base, change(at)), 'f', 'f')
        .split('\n')
        .filter((l) => l.startsWith('@@')).length;
    expect(hunks([2, 9])).toBe(1); // windows 0–5 and 6–12 touch
    expect(hunks([2, 10])).toBe(2); // 0–5 and 7–13 leave row 6 between them
  });

  it('marks every row when only CR LF against LF differs: each line removed with its CR and added without', () => {
    const patch = exportPatch(diff('a\r\nb\r\n', 'a\nb\n'), 'f', 'f');
    expect(patch).toBe('--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\r\n+a\n-b\r\n+b\n');
  });

  it('marks the last row when only the left text lacks a final newline', () => {
    const patch = exportPatch(diff('a\nb\nc', 'a\nb\nc\n'), 'f', 'f');
    expect(patch).toBe(
      '--- a/f\n+++ b/f\n@@ -1,3 +1,3 @@\n a\n b\n-c\n\\ No newline at end of file\n+c\n',
    );
  });

  it('starts an empty side at the number of lines before the hunk', () => {
    expect(exportPatch(diff('', 'x\ny\n'), 'f', 'f')).toContain('@@ -0,0 +1,2 @@');
    expect(exportPatch(diff('a\nb\nc\nd\n', 'a\nb\nc\nd\ne\n'), 'f', 'f')).toContain(
      '@@ -2,3 +2,4 @@',
    );
  });

  it('names the file after both sides with path separators replaced', () => {
    expect(patchFileName('src/a.ts', 'C:\\b.ts')).toBe('src_a.ts_vs_C:_b.ts.patch');
    expect(patchFileName('', 'b')).toBe('(untitled)_vs_b.patch');
  });

  it('reads back with the patch reader into the same changes', () => {
    const left = 'one\ntwo\nthree\nfour\n';
    const right = 'one\n2\nthree\nfour\nfive\n';
    const read = readPatch(exportPatch(diff(left, right), 'f', 'f')).files[0]!;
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

  it.each(cases)('%s', (_name, left, right) => {
    const patch = exportPatch(diff(left, right), 'file.txt', 'file.txt');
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
