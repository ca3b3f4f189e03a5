import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync, unlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { looksLikePatch, patchSideOf } from './patchDetection';
import { readQuotedName } from './patchNames';
import { COMBINED_DIFF, CONTEXT_DIFF, readPatch } from './readPatch';
import { PatchParseError } from './patchTypes';

const simple = [
  'diff --git a/src/app.ts b/src/app.ts',
  'index 1111111..2222222 100644',
  '--- a/src/app.ts',
  '+++ b/src/app.ts',
  '@@ -1,2 +1,2 @@',
  '-a',
  '+b',
  ' c',
  '@@ -10 +10,2 @@',
  ' x',
  '+y',
  '',
].join('\n');

function parseError(text: string): PatchParseError {
  try {
    readPatch(text);
  } catch (error) {
    if (error instanceof PatchParseError) return error;
    throw error;
  }
  throw new Error('the patch was read');
}

describe('patch detection', () => {
  it.each([
    ['by name', { filename: 'fix.PATCH', content: 'x' }, true],
    ['by a .diff name', { filename: 'a.diff', content: 'anything' }, true],
    ['by hunk and file header', { filename: 'note.txt', content: simple }, true],
    [
      'a hunk header alone is not enough',
      { filename: '', content: '@@ -1 +1 @@\n-a\n+b\n' },
      false,
    ],
    ['an empty patch file is not a patch', { filename: 'x.patch', content: '' }, false],
  ])('%s', (_name, side, expected) => {
    expect(looksLikePatch(side)).toBe(expected);
  });

  it('takes the left side first and needs the other side blank', () => {
    const patch = { filename: 'a.patch', content: simple };
    const blank = { filename: '', content: '' };
    expect(patchSideOf(patch, blank)).toBe('left');
    expect(patchSideOf(blank, patch)).toBe('right');
    expect(patchSideOf(patch, patch)).toBeNull();
    expect(patchSideOf(patch, { filename: 'b.txt', content: '' })).toBeNull();
  });
});

describe('reading a patch', () => {
  it('turns "-a" "+b" " c" into one modified row and one equal row, with a header row before the second hunk', () => {
    const { files, totals } = readPatch(simple);
    expect(totals).toEqual({ files: 1, added: 2, removed: 1 });
    const file = files[0]!;
    expect(file).toMatchObject({
      id: '0:src/app.ts→src/app.ts',
      oldPath: 'src/app.ts',
      newPath: 'src/app.ts',
      status: 'modified',
      displayPath: 'src/app.ts',
      isBinary: false,
    });
    const rows = file.diff.lines;
    expect(rows.map((r) => r.type)).toEqual(['modified', 'equal', 'equal', 'equal', 'added']);
    expect(rows[0]).toMatchObject({
      leftLineNo: 1,
      rightLineNo: 1,
      leftContent: 'a',
      rightContent: 'b',
    });
    expect(rows[1]).toMatchObject({ leftLineNo: 2, rightLineNo: 2, leftContent: 'c' });
    expect(rows[2]).toMatchObject({
      leftLineNo: null,
      rightLineNo: null,
      leftContent: '@@ -10,1 +10,2 @@',
      rightContent: '@@ -10,1 +10,2 @@',
    });
    expect(rows[4]).toMatchObject({ rightLineNo: 11, rightContent: 'y', leftContent: null });
    expect(file.diff.stats).toEqual({ added: 1, removed: 0, modified: 1, unchanged: 3, total: 5 });
    expect(file.diff.leftEol).toBe('none');
  });

  it('pairs removed and added runs at each context line, extra lines following as removed then added', () => {
    const text = '--- a/f\n+++ b/f\n@@ -1,4 +1,3 @@\n-1\n-2\n-3\n+A\n+B\n x\n+C\n';
    const rows = readPatch(text.replace('+1,3', '+1,4')).files[0]!.diff.lines;
    expect(rows.map((r) => r.type)).toEqual(['modified', 'modified', 'removed', 'equal', 'added']);
    expect(rows[2]).toMatchObject({ leftLineNo: 3, leftContent: '3' });
    expect(rows[4]).toMatchObject({ rightLineNo: 4, rightContent: 'C' });
  });

  it('counts an empty line inside a hunk as context and a missing count as one', () => {
    const file = readPatch('--- a/f\n+++ b/f\n@@ -1,3 +1 @@\n-a\n\n-b\n').files[0]!;
    expect(file.diff.lines.map((r) => [r.type, r.leftContent])).toEqual([
      ['removed', 'a'],
      ['equal', ''],
      ['removed', 'b'],
    ]);
  });

  it('reads a "---" line inside a hunk as a removed line, by the counts', () => {
    const file = readPatch('--- a/f\n+++ b/f\n@@ -1,2 +1 @@\n--- x\n-+++ y\n+z\n').files[0]!;
    expect(file.removed).toBe(2);
    expect(file.diff.lines[0]).toMatchObject({ leftContent: '-- x', rightContent: 'z' });
  });

  it('moves the start of an empty side up by one', () => {
    const file = readPatch('--- /dev/null\n+++ b/new.txt\n@@ -0,0 +1,2 @@\n+a\n+b\n').files[0]!;
    expect(file.hunks[0]).toMatchObject({ oldStart: 1, oldCount: 0, newStart: 1, newCount: 2 });
    expect(file).toMatchObject({ oldPath: '', newPath: 'new.txt', status: 'added' });
  });

  it('rejects a lone old-name header, with its line number', () => {
    const error = parseError('intro\n--- a/f\n@@ -1 +1 @@\n-a\n+b\n');
    expect(error.line).toBe(2);
    expect(error.message).toMatch(/^2 行目: /);
  });

  it.each([
    ['a lone new-name header', 'x\n+++ b/f\n', 2],
    ['a hunk cut short', '--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\n+b\ntrailing words\n', 6],
    ['a hunk with more lines than announced', '--- a/f\n+++ b/f\n@@ -1 +1 @@\n-a\n+b\n+c\n', 6],
    ['a broken hunk header', '--- a/f\n+++ b/f\n@@ -x +1 @@\n', 3],
    ['an unclosed quoted name', '--- "a/f\n+++ b/f\n@@ -1 +1 @@\n-a\n+b\n', 1],
  ])('rejects %s', (_name, text, line) => {
    expect(parseError(text).line).toBe(line);
  });

  it('reads git extended headers into statuses and display paths', () => {
    const text = [
      'diff --git a/old.txt b/new.txt',
      'similarity index 90%',
      'rename from old.txt',
      'rename to new.txt',
      'diff --git a/c1 b/c2',
      'copy from c1',
      'copy to c2',
      'diff --git a/gone.txt b/gone.txt',
      'deleted file mode 100644',
      '--- a/gone.txt',
      '+++ /dev/null',
      '@@ -1 +0,0 @@',
      '-bye',
      'diff --git a/img.png b/img.png',
      'index 1..2 100644',
      'Binary files a/img.png and b/img.png differ',
      'diff --git a/mode.sh b/mode.sh',
      'old mode 100644',
      'new mode 100755',
      '',
    ].join('\n');
    const files = readPatch(text).files;
    expect(files.map((f) => [f.status, f.displayPath, f.oldPath, f.newPath])).toEqual([
      ['renamed', 'old.txt → new.txt', 'old.txt', 'new.txt'],
      ['copied', 'c1 → c2', 'c1', 'c2'],
      ['deleted', 'gone.txt', 'gone.txt', ''],
      ['binary', 'img.png', 'img.png', 'img.png'],
      ['modified', 'mode.sh', 'mode.sh', 'mode.sh'],
    ]);
    expect(files[3]!.isBinary).toBe(true);
    expect(files.map((f) => f.id.split(':')[0])).toEqual(['0', '1', '2', '3', '4']);
  });

  it('unquotes names with octal escapes as UTF-8 and drops the timestamp after a tab', () => {
    expect(readQuotedName('"a/t\\303\\251st \\"q\\".txt"', 0)?.name).toBe('a/tést "q".txt');
    const text =
      'diff --git "a/\\346\\227\\245\\346\\234\\254.txt" "b/\\346\\227\\245\\346\\234\\254.txt"\n' +
      '--- "a/\\346\\227\\245\\346\\234\\254.txt"\t2024-01-01 00:00:00\n' +
      '+++ b/日本.txt\t2024-01-02\n@@ -1 +1 @@\n-a\n+b\n';
    expect(readPatch(text).files[0]!.displayPath).toBe('日本.txt');
  });

  it('opens sections at Index: and "diff -r" lines and at a second header pair', () => {
    const text = [
      'Index: one.c',
      '===================================================================',
      '--- one.c\t(revision 1)',
      '+++ one.c\t(working copy)',
      '@@ -1 +1 @@',
      '-a',
      '+b',
      'diff -r 1a2b -r 3c4d two.c',
      '--- a/two.c',
      '+++ b/two.c',
      '@@ -1 +1 @@',
      '-c',
      '+d',
      '--- three.c',
      '+++ three.c',
      '@@ -1 +1 @@',
      '-e',
      '+f',
      '',
    ].join('\n');
    expect(readPatch(text).files.map((f) => f.displayPath)).toEqual(['one.c', 'two.c', 'three.c']);
  });

  it('strips the CR of a patch saved with CR LF breaks', () => {
    const text = simple.replace(/\n/g, '\r\n');
    const file = readPatch(text).files[0]!;
    expect(file.displayPath).toBe('src/app.ts');
    expect(file.diff.lines[0]).toMatchObject({ leftContent: 'a', rightContent: 'b' });
  });

  it('keeps only sections with a hunk, a binary marker or a name', () => {
    expect(readPatch('just some words\n').files).toEqual([]);
    expect(readPatch('@@ -1 +1 @@\n-a\n+b\n').files[0]!.displayPath).toBe('(不明なファイル)');
  });
});

describe('reading real git output', () => {
  it('matches git apply --numstat on a format-patch with renames, binary and quoted names', () => {
    const dir = mkdtempSync(join(tmpdir(), 'kv-patch-'));
    try {
      const git = (...args: string[]) =>
        execFileSync('git', args, {
          cwd: dir,
          encoding: 'utf8',
          env: {
            ...process.env,
            GIT_AUTHOR_NAME: 't',
            GIT_AUTHOR_EMAIL: 't@example.invalid',
            GIT_COMMITTER_NAME: 't',
            GIT_COMMITTER_EMAIL: 't@example.invalid',
          },
        });
      git('init', '-q');
      git('config', 'core.quotepath', 'true');
      const body = Array.from({ length: 40 }, (_, i) => `line ${i}`).join('\n') + '\n';
      writeFileSync(join(dir, 'moved.txt'), body);
      writeFileSync(join(dir, 'tést file.txt'), 'one\ntwo\nthree\n');
      writeFileSync(join(dir, 'gone.txt'), 'x\ny\n');
      writeFileSync(join(dir, 'pic.bin'), Buffer.from([0, 1, 2, 3, 255]));
      mkdirSync(join(dir, 'sub'));
      writeFileSync(join(dir, 'sub', 'keep.txt'), 'a\nb\nc\nd\ne\nf\ng\nh\n');
      git('add', '-A');
      git('commit', '-q', '-m', 'base');
      git('mv', 'moved.txt', 'renamed.txt');
      writeFileSync(join(dir, 'renamed.txt'), body.replace('line 5\n', 'line five\n'));
      writeFileSync(join(dir, 'tést file.txt'), 'one\n2\nthree\nfour');
      unlinkSync(join(dir, 'gone.txt'));
      writeFileSync(join(dir, 'pic.bin'), Buffer.from([0, 1, 9, 3, 255, 0]));
      writeFileSync(join(dir, 'sub', 'keep.txt'), 'a\nB\nc\nd\ne\nf\nG\nh\n--- x\n');
      writeFileSync(join(dir, 'new "q".txt'), 'fresh\n');
      git('add', '-A');
      git('commit', '-q', '-m', 'change');
      const patch = git('format-patch', '-1', '-M', '--stdout');
      const stat = execFileSync('git', ['apply', '--numstat', '-z', '-'], {
        cwd: dir,
        input: patch,
        encoding: 'utf8',
      });
      // -z: "added\tremoved\tpath\0" with the new path, binary files as "-\t-\tpath".
      const fields = stat.split('\0');
      const expected: { added: string; removed: string; path: string }[] = [];
      for (let i = 0; i < fields.length - 1;) {
        const [added, removed, path] = fields[i]!.split('\t') as [string, string, string];
        expected.push({ added, removed, path });
        i += 1;
      }
      const files = readPatch(patch).files;
      expect(
        files.map((f) => ({
          added: f.isBinary ? '-' : String(f.added),
          removed: f.isBinary ? '-' : String(f.removed),
          path: f.newPath || f.oldPath,
        })),
      ).toEqual(expected);
      expect(files.map((f) => f.status).sort()).toEqual(
        ['added', 'binary', 'deleted', 'modified', 'modified', 'renamed'].sort(),
      );
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

// What git and GNU diff write for the same change, read file by file and
// checked against git apply's own reading of that patch: its --numstat counts
// and the creations, deletions and renames of its --summary.
describe('reading what git and GNU diff write, against git apply', () => {
  const has = (tool: string) => {
    try {
      execFileSync(tool, ['--version'], { stdio: 'ignore' });
      return true;
    } catch {
      return false;
    }
  };
  const tools = has('git') && has('diff');
  const env = {
    ...process.env,
    GIT_AUTHOR_NAME: 't',
    GIT_AUTHOR_EMAIL: 't@example.invalid',
    GIT_COMMITTER_NAME: 't',
    GIT_COMMITTER_EMAIL: 't@example.invalid',
    GIT_CONFIG_NOSYSTEM: '1',
    TZ: 'Asia/Tokyo',
  };
  const run = (cwd: string, command: string, args: string[], okCodes = [0]): string => {
    try {
      return execFileSync(command, args, { cwd, env, encoding: 'latin1' });
    } catch (error) {
      const failed = error as { status: number; stdout: string };
      if (okCodes.includes(failed.status)) return failed.stdout;
      throw error;
    }
  };
  // Two trees of files that cover names, endings and kinds: `before` and `after`.
  const write = (dir: string, files: Record<string, string | Buffer>) => {
    mkdirSync(dir, { recursive: true });
    for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, name), content);
  };
  const numbered = (n: number, change = -1) =>
    Array.from({ length: n }, (_, i) => (i === change ? 'changed' : `line ${i}`)).join('\n') + '\n';
  const before = {
    'a.txt': numbered(30),
    'crlf.txt': 'a\r\nb\r\nc\r\n',
    'nonl.txt': 'abc',
    'latin1.txt': Buffer.from([0xe9, 0x74, 0xe9, 0x0a]),
    'ünï cödé.txt': 'x\n',
    'gone.txt': 'bye\nnow\n',
    'pure.txt': 'same content\nline 2\nline 3\nline 4\n',
    'b.bin': Buffer.from([0x62, 0, 0x69, 0x6e, 0x0a]),
  };
  const after = {
    'a.txt': numbered(30, 4).replace('line 25\n', 'changed again\n'),
    'crlf.txt': 'a\r\nB\r\nc\r\n',
    'nonl.txt': 'abd',
    'latin1.txt': Buffer.from([0xe9, 0x74, 0xe9, 0x21, 0x0a]),
    'ünï cödé.txt': 'y\n',
    'fresh.txt': '-- \n--- x\n+++ y\n',
    'moved.txt': 'same content\nline 2\nline 3\nline 4\n',
    'b.bin': Buffer.from([0x62, 0, 0x69, 0x6e, 0x32, 0x0a]),
  };

  const summaryOf = (patch: string, dir: string, strip: string) => {
    writeFileSync(join(dir, 'the.patch'), Buffer.from(patch, 'latin1'));
    const utf8 = (text: string) => Buffer.from(text, 'latin1').toString('utf8');
    const counts = utf8(run(dir, 'git', ['apply', strip, '--numstat', '-z', 'the.patch']));
    const summary = utf8(run(dir, 'git', ['apply', strip, '--summary', 'the.patch']));
    // -z: "added\tremoved\tpath\0", a rename as "added\tremoved\t\0old\0new\0".
    const fields = counts.split('\0');
    const numstat: string[] = [];
    for (let i = 0; i < fields.length - 1; i++) {
      const [added, removed, path] = fields[i]!.split('\t') as [string, string, string];
      if (path === '') {
        numstat.push(`${added} ${removed} ${fields[i + 2]}`);
        i += 2;
      } else numstat.push(`${added} ${removed} ${path}`);
    }
    const lines = summary.split('\n').map((l) => l.trim());
    return {
      numstat: numstat.sort(),
      created: lines.filter((l) => l.startsWith('create ')).map((l) => l.split(' ').pop()),
      deleted: lines.filter((l) => l.startsWith('delete ')).map((l) => l.split(' ').pop()),
      renamed: lines.filter((l) => l.startsWith('rename ')).length,
    };
  };
  // Our reading in the same terms; the old side's prefix strips like the new one's.
  const ours = (patch: string, strip: (path: string) => string) => {
    const files = readPatch(Buffer.from(patch, 'latin1').toString('utf8')).files;
    const path = (f: (typeof files)[number]) => strip(f.newPath || f.oldPath);
    const text = files.filter((f) => !f.isBinary || f.hunks.length > 0);
    return {
      numstat: files
        .map((f) => (f.isBinary ? `- - ${path(f)}` : `${f.added} ${f.removed} ${path(f)}`))
        .sort(),
      textCount: text.length,
      created: files.filter((f) => f.status === 'added').map(path),
      deleted: files.filter((f) => f.status === 'deleted').map(path),
      renamed: files.filter((f) => f.status === 'renamed').length,
    };
  };

  it.skipIf(!tools).each([
    ['git diff', 'git', ['diff', '-M', 'HEAD~1', 'HEAD']],
    ['git diff --binary', 'git', ['diff', '-M', '--binary', 'HEAD~1', 'HEAD']],
    ['git format-patch', 'git', ['format-patch', '-1', '-M', '--stdout']],
    [
      'git diff -U0 with quoted names turned off',
      'git',
      ['-c', 'core.quotePath=false', 'diff', '-M', '-U0', 'HEAD~1', 'HEAD'],
    ],
    ['git show of the commit', 'git', ['show', '-M', '--format=', '--patch', 'HEAD']],
    ['GNU diff -ruN of the two trees', 'diff', ['-ruN', '../before', '../after']],
  ])('%s', (name, tool, args) => {
    const dir = mkdtempSync(join(tmpdir(), 'kv-patch-tools-'));
    try {
      const repo = join(dir, 'repo');
      write(join(dir, 'before'), before);
      write(join(dir, 'after'), after);
      mkdirSync(repo);
      run(repo, 'git', ['init', '-q']);
      write(repo, before);
      run(repo, 'git', ['add', '-A']);
      run(repo, 'git', ['commit', '-q', '-m', 'before']);
      run(repo, 'git', ['rm', '-q', 'gone.txt', 'pure.txt']);
      write(repo, after);
      run(repo, 'git', ['add', '-A']);
      run(repo, 'git', ['commit', '-q', '-m', 'after']);
      const patch = run(repo, tool, args, [0, 1]);
      const plain = tool === 'diff';
      // git apply leaves out GNU diff's "Binary files … differ", which carries nothing to apply.
      const reference = summaryOf(patch, repo, plain ? '-p2' : '-p1');
      const read = ours(patch, plain ? (p) => p.replace(/^\.\.\/(before|after)\//, '') : (p) => p);
      const numstat = plain ? read.numstat.filter((l) => !l.startsWith('- - ')) : read.numstat;
      expect(numstat, name).toEqual(reference.numstat);
      expect(read.created.sort(), name).toEqual(reference.created.sort());
      expect(read.deleted.sort(), name).toEqual(reference.deleted.sort());
      expect(read.renamed, name).toBe(reference.renamed);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it.skipIf(!tools)(
    'says which form it cannot read for a context diff and a merge commit’s combined diff',
    () => {
      const dir = mkdtempSync(join(tmpdir(), 'kv-patch-forms-'));
      try {
        write(dir, { old: 'a\nb\nc\n', new: 'a\nB\nc\n' });
        const context = run(dir, 'diff', ['-c', 'old', 'new'], [1]);
        const repo = join(dir, 'repo');
        mkdirSync(repo);
        const git = (...args: string[]) => run(repo, 'git', args, [0, 1]);
        git('init', '-q', '-b', 'main');
        write(repo, { f: 'a\nb\nc\n' });
        git('add', '-A');
        git('commit', '-q', '-m', 'base');
        git('checkout', '-q', '-b', 'side');
        write(repo, { f: 'a\nB\nc\n' });
        git('commit', '-q', '-a', '-m', 'side');
        git('checkout', '-q', 'main');
        write(repo, { f: 'A\nb\nc\n' });
        git('commit', '-q', '-a', '-m', 'main');
        git('merge', '-q', 'side', '-m', 'merge');
        write(repo, { f: 'A\nB\nc\nmerged\n' });
        git('commit', '-q', '-a', '-m', 'merge');
        const combined = git('show', '--format=', '--patch', 'HEAD');
        expect(combined).toMatch(/^diff --cc f$/m);
        expect(parseError(context).message).toBe(`1 行目: ${CONTEXT_DIFF}`);
        expect(parseError(combined).message).toBe(`1 行目: ${COMBINED_DIFF}`);
        // What the merge brought to its first parent is a plain patch.
        const first = readPatch(
          git('show', '--format=', '--patch', '--diff-merges=first-parent', 'HEAD'),
        );
        expect(first.files.map((f) => [f.displayPath, f.added, f.removed])).toEqual([['f', 2, 1]]);
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    },
  );
});
