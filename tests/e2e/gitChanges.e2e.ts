// The git changes screen in the real window: reached from the intake, the
// repository chosen in the real folder chooser, the three fixed targets and a
// commit from the log, each patch checked against what git itself says.
import { beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runProgramForFile } from './webdriver';
import { choosePath } from './nativeDialogs';
import { clickButton, waitForText } from './workspacePage';

const app = runProgramForFile();

let repo: string;
const git = (...args: string[]) =>
  execFileSync('git', args, {
    cwd: repo,
    encoding: 'utf8',
    env: {
      ...process.env,
      GIT_AUTHOR_NAME: '山田',
      GIT_AUTHOR_EMAIL: 'y@example.invalid',
      GIT_COMMITTER_NAME: '山田',
      GIT_COMMITTER_EMAIL: 'y@example.invalid',
    },
  });

beforeAll(() => {
  repo = join(app.home, 'repo');
  mkdirSync(repo);
  git('init', '-q', '-b', 'main');
  writeFileSync(join(repo, 'a.txt'), 'one\n');
  git('add', 'a.txt');
  git('commit', '-q', '-m', '最初のコミット');
  writeFileSync(join(repo, 'a.txt'), 'one\ncommitted line\n');
  git('commit', '-q', '-am', '二つ目のコミット');
  // Staged: b.txt; unstaged on top: a change to a.txt.
  writeFileSync(join(repo, 'b.txt'), 'staged text\n');
  git('add', 'b.txt');
  writeFileSync(join(repo, 'a.txt'), 'one\ncommitted line\nunstaged line\n');
});

const patchText = () =>
  app.session.execute<string>('return document.querySelector(".git-patch")?.innerText ?? ""');

async function showTarget(label: string, expected: string, absent: string): Promise<void> {
  await clickButton(app.session, label);
  await app.session.waitFor(async () => {
    const text = await patchText();
    return text.includes(expected) && !text.includes(absent);
  });
}

const onGitScreen = () =>
  app.session.execute<boolean>('return !!document.querySelector(".git-repo")');

/** The repository chosen in the real folder chooser, from the intake or the git screen. */
async function chooseRepository(): Promise<void> {
  if (!(await onGitScreen())) await clickButton(app.session, 'Git の変更');
  await clickButton(app.session, 'git リポジトリを選択');
  await choosePath('git リポジトリを選択', repo);
  await waitForText(app.session, '.git-repo', 'main');
}

describe('the git changes screen', () => {
  it('opens a repository from the folder chooser and shows each target’s patch', async () => {
    await chooseRepository();
    const head = git('rev-parse', '--short', 'HEAD').trim();
    expect(
      await app.session.execute<string>('return document.querySelector(".git-repo").innerText'),
    ).toContain(head);

    // Starts on the unstaged changes: what `git diff` shows.
    expect(git('diff')).toContain('+unstaged line');
    await app.session.waitFor(async () => (await patchText()).includes('unstaged line'));
    await app.screenshot('git-unstaged.png');

    await showTarget('ステージ済み', 'staged text', 'unstaged line');
    // Everything since HEAD: both files, as `git diff HEAD` lists them.
    expect(git('diff', 'HEAD', '--name-only').split('\n').filter(Boolean)).toEqual([
      'a.txt',
      'b.txt',
    ]);
    await showTarget('未コミット全体', '2 ファイル', 'staged text');
    expect(await patchText()).toContain('b.txt');

    // A commit from the log: the second one's own change.
    const options = await app.session.execute<string[]>(
      'return [...document.querySelectorAll(".git-commit-select option")].map((o) => o.textContent)',
    );
    expect(options).toEqual([
      'コミットを選択…',
      `${git('rev-parse', '--short', 'HEAD').trim()} 二つ目のコミット`,
      `${git('rev-parse', '--short', 'HEAD~1').trim()} 最初のコミット`,
    ]);
    await app.session.execute(
      `const select = document.querySelector('.git-commit-select');
       select.value = select.options[1].value;
       select.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await app.session.waitFor(async () => {
      const text = await patchText();
      return text.includes('committed line') && !text.includes('unstaged line');
    });
    await app.screenshot('git-commit.png');
  }, 120_000);

  it('reads the patch again on request and shows a failure in its place', async () => {
    if (!(await onGitScreen())) await chooseRepository();
    await showTarget('未ステージ', 'unstaged line', 'staged text');
    writeFileSync(join(repo, 'a.txt'), 'one\ncommitted line\nrewritten line\n');
    await clickButton(app.session, '差分を読み直す');
    await app.session.waitFor(async () => (await patchText()).includes('rewritten line'));

    // A repository that git can no longer read: its message replaces the patch.
    execFileSync('mv', [join(repo, '.git'), join(repo, 'git-moved')]);
    await clickButton(app.session, '差分を読み直す');
    await waitForText(
      app.session,
      '.git-patch-failure',
      'このフォルダは git リポジトリではありません（.git が見つかりません）',
    );
    execFileSync('mv', [join(repo, 'git-moved'), join(repo, '.git')]);
    // The working tree as the other test expects it.
    writeFileSync(join(repo, 'a.txt'), 'one\ncommitted line\nunstaged line\n');
  }, 60_000);

  it('lists the files git does not track yet under 未追跡, with their lines added', async () => {
    writeFileSync(join(repo, 'notes.md'), '# メモ\nまだ追加していない\n');
    const opened = await app.session.execute<boolean>(
      'return !!document.querySelector(".git-repo")',
    );
    if (!opened) {
      await clickButton(app.session, 'Git の変更');
      await clickButton(app.session, 'git リポジトリを選択');
      await choosePath('git リポジトリを選択', repo);
      await waitForText(app.session, '.git-repo', 'main');
    }
    expect(git('ls-files', '--others', '--exclude-standard').trim()).toBe('notes.md');
    await showTarget('未追跡', 'まだ追加していない', 'unstaged line');
    expect(await patchText()).toContain('notes.md');
  }, 60_000);
});

describe('a merge commit on the git changes screen', () => {
  it('shows what the merge brought to its first parent, as git diff from that parent says', async () => {
    const merges = join(app.home, 'merges');
    mkdirSync(merges);
    const inMerges = (...args: string[]) =>
      execFileSync('git', args, {
        cwd: merges,
        encoding: 'utf8',
        env: {
          ...process.env,
          GIT_AUTHOR_NAME: '山田',
          GIT_AUTHOR_EMAIL: 'y@example.invalid',
          GIT_COMMITTER_NAME: '山田',
          GIT_COMMITTER_EMAIL: 'y@example.invalid',
        },
      });
    inMerges('init', '-q', '-b', 'main');
    writeFileSync(join(merges, 'f.txt'), 'alpha\nbeta\ngamma\n');
    inMerges('add', 'f.txt');
    inMerges('commit', '-q', '-m', '元');
    inMerges('checkout', '-q', '-b', 'side');
    writeFileSync(join(merges, 'f.txt'), 'alpha\nside beta\ngamma\n');
    inMerges('commit', '-q', '-am', '側');
    inMerges('checkout', '-q', 'main');
    writeFileSync(join(merges, 'f.txt'), 'main alpha\nbeta\ngamma\n');
    inMerges('commit', '-q', '-am', '本');
    try {
      inMerges('merge', '-q', 'side', '-m', 'マージ');
    } catch {
      // The two sides touch neighbouring lines: the conflict is settled by hand below.
    }
    writeFileSync(join(merges, 'f.txt'), 'main alpha\nside beta\ngamma\nmerge line\n');
    inMerges('commit', '-q', '-am', 'マージ');
    // git show alone writes a combined diff; from the first parent it is a plain patch.
    expect(inMerges('show', '--format=', 'HEAD')).toMatch(/^diff --cc f\.txt$/m);
    expect(inMerges('diff', '--numstat', 'HEAD^1', 'HEAD')).toBe('2\t1\tf.txt\n');

    if (!(await onGitScreen())) await clickButton(app.session, 'Git の変更');
    await clickButton(app.session, 'git リポジトリを選択');
    await choosePath('git リポジトリを選択', merges);
    await app.session.waitFor(async () =>
      (
        await app.session.execute<string[]>(
          'return [...document.querySelectorAll(".git-commit-select option")].map((o) => o.textContent)',
        )
      ).some((o) => o.endsWith(' マージ')),
    );
    await app.session.execute(
      `const select = document.querySelector('.git-commit-select');
       select.value = select.options[1].value;
       select.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await app.session.waitFor(async () => {
      const text = await patchText();
      return text.includes('merge line') && text.includes('side beta');
    });
    const text = await patchText();
    expect(text).toContain('f.txt');
    expect(text).toContain('+2');
    expect(text).toContain('−1');
    await app.screenshot('git-merge-commit.png');
  }, 120_000);
});
