// The program as a desktop tool: launches from a terminal and from git
// reaching the one window. The window is started by WebDriver as the
// session's single instance (inside the test run's private session bus);
// every launch below is a plain second process, as a terminal or git makes it.
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import {
  closeTab as closeTabOf,
  launch as launchProcess,
  singleInstanceForFile,
  tabLabels as labelsOf,
  waitForTab as waitForTabOf,
} from './singleInstance';
import { PROGRAM, type Session } from './webdriver';

const instance = singleInstanceForFile();
let session: Session;
let work: string;
let bin: string;
beforeAll(() => void ({ session, work, bin } = instance));

const launch = (args: string[], cwd = work, env: NodeJS.ProcessEnv = {}) =>
  launchProcess(instance, PROGRAM, args, { cwd, env });
const tabLabels = () => labelsOf(session);
const waitForTab = (label: string) => waitForTabOf(session, label);
const closeTab = (label: string) => closeTabOf(session, label);

const activePanelText = () =>
  session.execute<string>(
    `return document.querySelector('[role="tabpanel"]:not([hidden])')?.textContent ?? '';`,
  );

function git(repo: string, ...args: string[]): string {
  const r = spawnSync('git', args, { cwd: repo, encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`git ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

/** A repository with the README's git configuration applied to it. */
function repository(name: string): string {
  const repo = join(work, name);
  mkdirSync(repo);
  git(repo, 'init', '-q', '-b', 'main');
  git(repo, 'config', 'user.email', 'e2e@example.invalid');
  git(repo, 'config', 'user.name', 'e2e');
  const readme = readFileSync(resolve(import.meta.dirname, '../../README.md'), 'utf8');
  const lines = readme.split('\n').filter((l) => l.startsWith('git config --global '));
  expect(lines).toHaveLength(4);
  for (const line of lines) {
    const r = spawnSync('sh', ['-c', line.replace('--global', '--local')], { cwd: repo });
    expect(r.status).toBe(0);
  }
  return repo;
}

const gitEnv = () => ({ PATH: `${bin}:${process.env.PATH ?? ''}` });

describe('the command line', () => {
  it('answers --help and --version, and refuses bad launches with exit 2 and no tab', async () => {
    const help = spawnSync(PROGRAM, ['--help'], { encoding: 'utf8' });
    expect(help.status).toBe(0);
    expect(help.stdout).toContain('使い方');
    const version = spawnSync(PROGRAM, ['--version'], { encoding: 'utf8' });
    expect(version.status).toBe(0);
    expect(version.stdout).toMatch(/^kelvorin \d+\.\d+\.\d+/);
    writeFileSync(join(work, 'only.txt'), 'x\n');
    const before = await tabLabels();
    for (const [args, words] of [
      [['only.txt', 'missing.txt'], 'ファイルまたはフォルダが見つかりません'],
      [['only.txt', 'only.txt', 'only.txt'], '引数が多すぎます'],
      [['only.txt', '.'], 'ファイルとフォルダは比較できません'],
    ] as const) {
      const r = spawnSync(PROGRAM, [...args], { cwd: work, encoding: 'utf8' });
      expect(r.status).toBe(2);
      expect(r.stderr).toContain(words);
    }
    expect(await tabLabels()).toEqual(before);
  });

  it('opens a second launch as a new tab, and --wait returns when that tab closes', async () => {
    writeFileSync(join(work, 'left.txt'), 'one\ntwo\nthree\n');
    writeFileSync(join(work, 'right.txt'), 'one\nTWO\nthree\n');
    const plain = await launch(['left.txt', 'right.txt']).done;
    expect(plain.status).toBe(0);
    await waitForTab('left.txt ↔ right.txt');
    await session.waitFor(async () => (await activePanelText()).includes('TWO'));

    const waiting = launch(['--wait', '--label-left', '前.txt', 'left.txt', 'right.txt']);
    await waitForTab('前.txt ↔ right.txt');
    await new Promise((r) => setTimeout(r, 500));
    expect(waiting.running()).toBe(true);
    await closeTab('前.txt ↔ right.txt');
    expect((await waiting.done).status).toBe(0);
  });
});

describe('git', () => {
  it('runs git difftool, file by file and as folders, against the window', async () => {
    const repo = repository('diff');
    writeFileSync(join(repo, 'notes.txt'), 'alpha\nbeta\n');
    git(repo, 'add', '.');
    git(repo, 'commit', '-qm', 'first');
    writeFileSync(join(repo, 'notes.txt'), 'alpha\nBETA\n');

    const files = spawn('git', ['difftool', '-t', 'kelvorin'], {
      cwd: repo,
      env: { ...process.env, ...gitEnv() },
    });
    const filesDone = new Promise<number | null>((ok) => files.on('close', ok));
    await waitForTab('notes.txt (変更前) ↔ notes.txt');
    await session.waitFor(async () => (await activePanelText()).includes('BETA'));
    await closeTab('notes.txt (変更前) ↔ notes.txt');
    expect(await filesDone).toBe(0);

    const folders = spawn('git', ['difftool', '-d', '-t', 'kelvorin'], {
      cwd: repo,
      env: { ...process.env, ...gitEnv() },
    });
    const foldersDone = new Promise<number | null>((ok) => folders.on('close', ok));
    await waitForTab('フォルダ比較');
    await session.waitFor(async () => {
      const text = await activePanelText();
      return text.includes('notes.txt') && text.includes('差分あり');
    });
    await closeTab('フォルダ比較');
    expect(await foldersDone).toBe(0);
  });

  it('resolves a conflict with git mergetool: 保存して終了 writes the file and git takes it', async () => {
    const repo = repository('merge');
    writeFileSync(join(repo, 'story.txt'), 'start\nmiddle\nend\n');
    git(repo, 'add', '.');
    git(repo, 'commit', '-qm', 'base');
    git(repo, 'checkout', '-qb', 'other');
    writeFileSync(join(repo, 'story.txt'), 'start\nTHEIRS\nend\n');
    git(repo, 'commit', '-qam', 'theirs');
    git(repo, 'checkout', '-q', 'main');
    writeFileSync(join(repo, 'story.txt'), 'start\nOURS\nend\n');
    git(repo, 'commit', '-qam', 'ours');
    expect(spawnSync('git', ['merge', '-q', 'other'], { cwd: repo }).status).not.toBe(0);

    const tool = spawn('git', ['mergetool', '-t', 'kelvorin'], {
      cwd: repo,
      env: { ...process.env, ...gitEnv() },
    });
    const toolDone = new Promise<number | null>((ok) => tool.on('close', ok));
    await session.waitFor(() =>
      session.execute<boolean>(`return !!document.querySelector('.kv-merge--three-way');`),
    );
    // README's labels name the merged file, not git's temporary copies.
    expect(await tabLabels()).toContain('story.txt (ローカル) ↔ story.txt (リモート)');
    // The three versions stand whole beside each other above the result.
    expect(
      await session.execute<string[]>(
        `return [...document.querySelectorAll('.kv-merge-versions .kv-merge-pane-header')].map((e) => e.textContent);`,
      ),
    ).toEqual([
      expect.stringMatching(/^共通祖先: story_BASE_\d+\.txt$/u),
      '左: story.txt (ローカル)',
      '右: story.txt (リモート)',
    ]);
    const pressSave = () =>
      session.execute(
        `[...document.querySelectorAll('button')].find((b) => b.textContent === '保存して終了').click();`,
      );
    const question = () =>
      session.execute<string>(
        `const d = document.querySelector('.confirm-dialog'); return d?.open ? d.textContent : '';`,
      );
    // The conflict is open: saving asks first, and declining writes nothing.
    await pressSave();
    await session.waitFor(async () =>
      (await question()).includes(
        '未解決のコンフリクトが 1 件あります。マーカーを含めたまま保存しますか？',
      ),
    );
    await session.execute(`document.querySelector('.confirm-dialog .ghost-button').click();`);
    await session.waitFor(async () => (await question()) === '');
    expect(readFileSync(join(repo, 'story.txt'), 'utf8')).toContain('<<<<<<<');
    await session.execute(
      `[...document.querySelectorAll('[aria-label="コンフリクト 1 の採用元"] button')]
         .find((b) => b.textContent.trim() === '右').click();`,
    );
    await session.waitFor(() =>
      session.execute<boolean>(
        `return document.querySelector('.kv-merge-toolbar')?.textContent.includes('未解決 0 / 1') ?? false;`,
      ),
    );
    await pressSave();
    expect(await toolDone).toBe(0);
    expect(readFileSync(join(repo, 'story.txt'), 'utf8')).toBe('start\nTHEIRS\nend\n');
    expect(git(repo, 'status', '--porcelain')).not.toContain('UU');
  });

  /**
   * `--merge PREFIXlocal.txt PREFIXbase.txt PREFIXremote.txt --output PREFIXout.txt` from the
   * command line, saved in the window with 保存して終了; the launch's exit status.
   */
  async function mergeSavedFromWindow(prefix: string): Promise<number | null> {
    const merge = launch([
      '--merge',
      `${prefix}local.txt`,
      `${prefix}base.txt`,
      `${prefix}remote.txt`,
      '--output',
      `${prefix}out.txt`,
    ]);
    await waitForTab(`${prefix}local.txt ↔ ${prefix}remote.txt`);
    await session.waitFor(() =>
      session.execute<boolean>(
        `return !!document.querySelector('[role="tabpanel"]:not([hidden]) .kv-merge--three-way');`,
      ),
    );
    await session.execute(
      `[...document.querySelectorAll('[role="tabpanel"]:not([hidden]) button')].find((b) => b.textContent === '保存して終了').click();`,
    );
    return (await merge.done).status;
  }

  it("writes --output with the files' CR LF breaks and the missing final break as they were", async () => {
    for (const [name, text] of [
      ['crlf-local.txt', 'a\r\nL\r\nc\r\nd\r\ne'],
      ['crlf-base.txt', 'a\r\nb\r\nc\r\nd\r\ne'],
      ['crlf-remote.txt', 'a\r\nb\r\nc\r\nd\r\nE'],
    ] as const) {
      writeFileSync(join(work, name), text);
    }
    expect(await mergeSavedFromWindow('crlf-')).toBe(0);
    expect(readFileSync(join(work, 'crlf-out.txt'), 'latin1')).toBe('a\r\nL\r\nc\r\nd\r\nE');
  });

  it('writes --output in the inputs’ Shift_JIS, checked against iconv with cmp', async () => {
    const sjis = (text: string) => {
      const made = spawnSync('iconv', ['-f', 'UTF-8', '-t', 'SHIFT_JIS'], { input: text });
      expect(made.status, made.stderr.toString()).toBe(0);
      return made.stdout;
    };
    for (const [name, text] of [
      ['sjis-local.txt', '見出し\r\n左の行\r\n共通\r\n'],
      ['sjis-base.txt', '見出し\r\n元の行\r\n共通\r\n'],
      ['sjis-remote.txt', '見出し\r\n元の行\r\n共通\r\n'],
      ['sjis-expected.txt', '見出し\r\n左の行\r\n共通\r\n'],
    ] as const) {
      writeFileSync(join(work, name), sjis(text));
    }
    expect(await mergeSavedFromWindow('sjis-')).toBe(0);
    const same = spawnSync('cmp', [join(work, 'sjis-out.txt'), join(work, 'sjis-expected.txt')]);
    expect(same.status, same.stdout.toString()).toBe(0);
  });

  it('leaves the output alone and exits 1 when the merge closes unsaved', async () => {
    for (const [name, text] of [
      ['local.txt', 'a\nL\n'],
      ['base.txt', 'a\nb\n'],
      ['remote.txt', 'a\nR\n'],
      ['out.txt', 'untouched\n'],
    ] as const) {
      writeFileSync(join(work, name), text);
    }
    const merge = launch(['--merge', 'local.txt', 'base.txt', 'remote.txt', '--output', 'out.txt']);
    await waitForTab('local.txt ↔ remote.txt');
    await closeTab('local.txt ↔ remote.txt');
    expect((await merge.done).status).toBe(1);
    expect(readFileSync(join(work, 'out.txt'), 'utf8')).toBe('untouched\n');
  });
});

/** Scripts below look into the shown tab only: hidden tabs keep their last content. */
const SHOWN = `const shown = '[role="tabpanel"]:not([hidden]) ';`;

describe('word wrap', () => {
  it('wraps long lines in both panes, keeps the rows side by side, and scrolls through them', async () => {
    const words = (n: number, tag: string) =>
      Array.from({ length: n }, (_, i) => `${tag}${i % 97}`).join(' ');
    const left: string[] = [];
    const right: string[] = [];
    for (let i = 0; i < 4000; i += 1) {
      const n = [3, 40, 150][i % 3]!;
      left.push(`${i} ${words(n, 'w')}`);
      right.push(i % 50 === 0 ? `${i} ${words(n + 60, 'w')}` : `${i} ${words(n, 'w')}`);
    }
    writeFileSync(join(work, 'wide-left.txt'), `${left.join('\n')}\n`);
    writeFileSync(join(work, 'wide-right.txt'), `${right.join('\n')}\n`);
    expect((await launch(['wide-left.txt', 'wide-right.txt']).done).status).toBe(0);
    await waitForTab('wide-left.txt ↔ wide-right.txt');
    await session.waitFor(() =>
      session.execute<boolean>(
        `${SHOWN}return !!document.querySelector(shown + '.kv-diff-pane--left [role="row"]');`,
      ),
    );
    await session.execute(
      `${SHOWN}[...document.querySelectorAll(shown + '.kv-diff-option')].find((l) => l.textContent.includes('折り返して表示')).querySelector('input').click();`,
    );
    // Rows of the same index sit at the same height in both panes; long ones span several lines.
    const aligned = () =>
      session.execute<{ rows: number; tall: number; misaligned: number; lastLine: number }>(
        `${SHOWN}const panes = ['left', 'right'].map((s) => document.querySelector(shown + '.kv-diff-pane--' + s));
         const at = (pane) => new Map([...pane.querySelectorAll('[role="row"]')].map((r) =>
           [r.getAttribute('aria-rowindex'), r.getBoundingClientRect()]));
         const [l, r] = panes.map(at);
         let misaligned = 0, tall = 0;
         for (const [k, box] of l) {
           const other = r.get(k);
           if (!other || Math.abs(other.top - box.top) > 0.5 || Math.abs(other.height - box.height) > 0.5) misaligned += 1;
           if (box.height > 40) tall += 1;
         }
         const numbers = [...panes[0].querySelectorAll('.kv-diff-gutter')].map((g) => Number(g.textContent) || 0);
         return { rows: l.size, tall, misaligned, lastLine: Math.max(...numbers) };`,
      );
    await session.waitFor(async () => (await aligned()).tall > 0);
    const top = await aligned();
    expect(top.misaligned).toBe(0);
    // To the end: the last lines render, still aligned.
    await session.execute(
      `${SHOWN}const p = document.querySelector(shown + '.kv-diff-pane--left'); p.scrollTop = p.scrollHeight;`,
    );
    await session.waitFor(async () => (await aligned()).lastLine === 4000);
    expect((await aligned()).misaligned).toBe(0);
    const checked = await session.execute<boolean>(
      `${SHOWN}return [...document.querySelectorAll(shown + '.kv-diff-option')].find((l) => l.textContent.includes('折り返して表示')).querySelector('input').checked;`,
    );
    expect(checked).toBe(true);
  });
});
