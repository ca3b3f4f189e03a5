import { execFileSync } from 'node:child_process';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { contentlessNotes } from './contentlessFile';
import { readPatch } from './readPatch';

const hasGit = (() => {
  try {
    execFileSync('git', ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

// Files git writes without a line of content, from git itself: each is said
// for what it is rather than shown as an empty diff.
describe.skipIf(!hasGit)('files a git patch carries no lines for', () => {
  it('says what changed for a mode, a rename, a copy and empty files, and nothing for the rest', () => {
    const dir = mkdtempSync(join(tmpdir(), 'kv-contentless-'));
    try {
      const git = (...args: string[]) =>
        execFileSync('git', args, {
          cwd: dir,
          encoding: 'utf8',
          env: {
            ...process.env,
            GIT_CONFIG_NOSYSTEM: '1',
            GIT_AUTHOR_NAME: 't',
            GIT_AUTHOR_EMAIL: 't@example.invalid',
            GIT_COMMITTER_NAME: 't',
            GIT_COMMITTER_EMAIL: 't@example.invalid',
          },
        });
      const body = Array.from({ length: 20 }, (_, i) => `line ${i}`).join('\n') + '\n';
      git('init', '-q');
      writeFileSync(join(dir, 'run.sh'), 'echo hi\n');
      writeFileSync(join(dir, 'old.txt'), body);
      writeFileSync(join(dir, 'source.txt'), body.replace('line 3', 'three'));
      writeFileSync(join(dir, 'empty-gone'), '');
      writeFileSync(join(dir, 'edited.txt'), 'a\n');
      git('add', '-A');
      git('commit', '-q', '-m', 'base');
      chmodSync(join(dir, 'run.sh'), 0o755);
      git('mv', 'old.txt', 'new.txt');
      writeFileSync(join(dir, 'copy.txt'), body.replace('line 3', 'three'));
      writeFileSync(join(dir, 'empty-new'), '');
      git('rm', '-q', 'empty-gone');
      writeFileSync(join(dir, 'edited.txt'), 'b\n');
      git('add', '-A');
      git('commit', '-q', '-m', 'change');
      // Two empty files would pair as a rename; without renames they are a deletion and an addition.
      const patch =
        git('diff', '-M', '-C', '--find-copies-harder', 'HEAD~1', 'HEAD', '--', ':!empty-*') +
        git('diff', '--no-renames', 'HEAD~1', 'HEAD', '--', 'empty-gone', 'empty-new');
      const notes = Object.fromEntries(
        readPatch(patch).files.map((f) => [f.displayPath, contentlessNotes(f)]),
      );
      expect(notes).toEqual({
        'source.txt → copy.txt': ['内容を変えずに source.txt から copy.txt へコピーされました。'],
        'edited.txt': null,
        'empty-gone': ['空のファイルが削除されました。'],
        'empty-new': ['空のファイルとして追加されました。'],
        'old.txt → new.txt': ['内容を変えずに old.txt から new.txt へ名前が変わりました。'],
        'run.sh': ['ファイルモードが 100644 から 100755 に変わりました。'],
      });
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('says a section of names alone carries no change of content', () => {
    const file = readPatch('diff --git a/x b/x\nindex 1..2 100644\n').files[0]!;
    expect(contentlessNotes(file)).toEqual([
      'パッチにはこのファイルの内容の変更が含まれていません。',
    ]);
  });
});
