import { beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runProgramForFile } from './webdriver';

const app = runProgramForFile();

let repo: string;

beforeAll(async () => {
  repo = join(app.home, 'repo');
  mkdirSync(repo);
  const git = (...args: string[]) =>
    execFileSync('git', args, {
      cwd: repo,
      env: {
        ...process.env,
        GIT_AUTHOR_NAME: '山田',
        GIT_AUTHOR_EMAIL: 'y@example.invalid',
        GIT_COMMITTER_NAME: '山田',
        GIT_COMMITTER_EMAIL: 'y@example.invalid',
      },
    });
  git('init', '-q', '-b', 'main');
  writeFileSync(join(repo, 'a.txt'), 'one\n');
  git('add', 'a.txt');
  git('commit', '-q', '-m', '最初のコミット');
  writeFileSync(join(repo, 'a.txt'), 'one\ntwo\n');
});

describe('git queries through the bridge', () => {
  it('opens a repository, lists its log and returns the unstaged patch', async () => {
    const info = await app.session.invoke('git_open_repository', { path: repo });
    expect(info.ok).toMatchObject({ path: repo, branch: 'main' });
    const log = (await app.session.invoke('git_log', { path: repo, limit: 0 })).ok as {
      subject: string;
      author: string;
    }[];
    expect(log).toHaveLength(1);
    expect(log[0]).toMatchObject({ subject: '最初のコミット', author: '山田' });
    const diff = (
      await app.session.invoke('git_diff', { path: repo, target: { kind: 'unstaged' } })
    ).ok as string;
    expect(diff).toContain('+two');
  });

  it('refuses option-like revisions and malformed targets before git runs', async () => {
    expect(
      await app.session.invoke('git_diff', { path: repo, target: { kind: 'commit', sha: '-p' } }),
    ).toEqual({ error: 'リビジョンとして扱えません: -p' });
    const missingSha = await app.session.invoke('git_diff', {
      path: repo,
      target: { kind: 'commit' },
    });
    expect(missingSha.error).toBe('コマンド git_diff の引数 target の形式が正しくありません');
  });
});
