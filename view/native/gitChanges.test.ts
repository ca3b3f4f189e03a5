import { describe, expect, it } from 'vitest';
import { GitChanges, targetLabel, type GitApi } from './gitChanges';
import type { DiffTarget } from './nativeCommands';

const log = [
  { sha: 'a'.repeat(40), short_sha: 'aaaaaaa', subject: '最初のコミット', author: 'x', date: 'd' },
];

function api(change: Partial<GitApi> = {}) {
  const diffs: DiffTarget[] = [];
  let logs = 0;
  const fake: GitApi = {
    pickRepository: async () => '/repo/sub',
    openRepository: async () => ({ path: '/repo', branch: 'main', head: 'aaaaaaa' }),
    log: async () => {
      logs += 1;
      return log;
    },
    diff: async (_path, target) => {
      diffs.push(target);
      return `patch of ${target.kind}`;
    },
    ...change,
  };
  return { fake, diffs, logs: () => logs };
}

describe('the git changes of a tab', () => {
  it('opens the chosen repository on the unstaged changes and lists its commits', async () => {
    const { fake, diffs } = api();
    const changes = new GitChanges(fake);
    await changes.choose();
    const state = changes.getState();
    expect(state.repository).toEqual({ path: '/repo', branch: 'main', head: 'aaaaaaa' });
    expect(state.log).toEqual(log);
    expect(state.patch).toEqual({ kind: 'ready', text: 'patch of unstaged' });
    await changes.select({ kind: 'commit', sha: 'a'.repeat(40) });
    expect(diffs.at(-1)).toEqual({ kind: 'commit', sha: 'a'.repeat(40) });
    expect(targetLabel(changes.getState().target, log)).toBe('aaaaaaa 最初のコミット');
  });

  it('asks for no log when the repository has no commit', async () => {
    const { fake, logs } = api({
      openRepository: async () => ({ path: '/fresh', branch: 'main', head: null }),
    });
    const changes = new GitChanges(fake);
    await changes.open('/fresh');
    expect(logs()).toBe(0);
    expect(changes.getState().log).toEqual([]);
  });

  it('shows each failure where the patch would be, and a failed open keeps nothing', async () => {
    const { fake } = api({
      diff: async () => {
        throw new Error('git コマンドが見つかりません。git をインストールしてください。');
      },
    });
    const changes = new GitChanges(fake);
    await changes.open('/repo');
    expect(changes.getState().patch).toEqual({
      kind: 'failed',
      message: 'git コマンドが見つかりません。git をインストールしてください。',
    });

    const refused = new GitChanges(
      api({
        openRepository: async () => {
          throw new Error('このフォルダは git リポジトリではありません（.git が見つかりません）');
        },
      }).fake,
    );
    await refused.open('/tmp');
    expect(refused.getState()).toMatchObject({
      repository: null,
      openError: 'このフォルダは git リポジトリではありません（.git が見つかりません）',
    });
  });

  it('lets only the latest read land', async () => {
    const answers: ((text: string) => void)[] = [];
    const changes = new GitChanges(
      api({ diff: () => new Promise<string>((resolve) => answers.push(resolve)) }).fake,
    );
    const opening = changes.open('/repo');
    await new Promise((r) => setTimeout(r, 0));
    const second = changes.read();
    answers[1]!('new');
    answers[0]!('old');
    await Promise.all([opening, second]);
    expect(changes.getState().patch).toEqual({ kind: 'ready', text: 'new' });
  });
});
