import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { keys, saveAs, waitForWindow, windowGone } from './desktop';
import { runProgramForFile } from './webdriver';
import { clickButton, dropFiles, freshIntake, paste, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

const patch = [
  'diff --git a/src/greeting.ts b/src/greeting.ts',
  'index 1111111..2222222 100644',
  '--- a/src/greeting.ts',
  '+++ b/src/greeting.ts',
  '@@ -1,3 +1,3 @@',
  ' export function greet(name: string) {',
  "-  return 'Hello, ' + name;",
  '+  return `こんにちは、${name}`;',
  ' }',
  'diff --git a/docs/new.md b/docs/new.md',
  'new file mode 100644',
  '--- /dev/null',
  '+++ b/docs/new.md',
  '@@ -0,0 +1,2 @@',
  '+# 新しい文書',
  '+本文',
  '',
].join('\n');

const count = (css: string) =>
  app.session.execute<number>('return document.querySelectorAll(arguments[0]).length', [css]);

describe('a pasted patch', () => {
  beforeAll(async () => {
    await paste(app.session, 'left', patch);
    await clickButton(app.session, '比較する');
    await app.session.waitFor(async () => (await count('.kv-patch-file')) > 0);
  });

  it('lists its files with their statuses and shows the first one in the diff rows', async () => {
    expect(await textOf(app.session, '.kv-patch-title')).toBe('貼り付けたパッチ');
    expect(await textOf(app.session, '.kv-patch-totals')).toBe('2 ファイル+3−1');
    const titles = await app.session.execute<string[]>(
      'return [...document.querySelectorAll(".kv-patch-file")].map((b) => b.title)',
    );
    expect(titles).toEqual(['変更: src/greeting.ts', '追加: docs/new.md']);
    await waitForText(app.session, '.kv-diff-pane--right', 'こんにちは');
    await app.screenshot('patch-view.png');
  });

  it('shows the other file when it is chosen', async () => {
    await app.session.execute('document.querySelectorAll(".kv-patch-file")[1].click()');
    await waitForText(app.session, '.kv-diff-pane--right', '# 新しい文書');
  });
});

describe('a three-way merge with a conflict', () => {
  beforeAll(async () => {
    await clickButton(app.session, '編集に戻る');
    await paste(app.session, 'left', 'one\nLEFT\nthree\nfour\n');
    await paste(app.session, 'right', 'one\nRIGHT\nthree\nFOUR\n');
    await clickButton(app.session, '比較する');
    await clickButton(app.session, 'マージを開始');
    await waitForText(app.session, '.kv-merge-title', 'マージエディタ');
  });

  it('merges two ways until a base is given, then resolves the conflict and shows the result', async () => {
    expect(await textOf(app.session, '.kv-merge-count')).toBe('2 ブロック');
    // The base is picked through the bar's file input, as the file chooser would hand it over.
    await app.session.execute(
      `const input = document.querySelector('[data-testid="merge-base-input"]');
       const transfer = new DataTransfer();
       transfer.items.add(new File(['one\\ntwo\\nthree\\nfour\\n'], 'base.txt'));
       input.files = transfer.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await waitForText(app.session, '.kv-merge-title', '3-way マージ');
    await waitForText(app.session, '.kv-merge-toolbar', '未解決 1 / 1');
    expect(await textOf(app.session, '.kv-merge-conflict-range')).toBe('元 2 行目');
    await app.session.execute(
      'document.querySelector(\'button[title="コンフリクト 1 で 両方 を採用"]\').click()',
    );
    await waitForText(app.session, '.kv-merge-toolbar', '未解決 0 / 1');
    const merged = await app.session.execute<string[]>(
      'return [...document.querySelectorAll(".kv-merge-result .kv-merge-line-text")].map((e) => e.textContent)',
    );
    expect(merged).toEqual(['one', 'LEFT', 'RIGHT', 'three', 'FOUR']);
    await app.session.execute(
      'document.querySelector(\'button[title="マージ結果をコピーまたはダウンロード"]\').click()',
    );
    const enabled = await app.session.execute<boolean[]>(
      'return [...document.querySelectorAll(".kv-merge-menu-item")].map((b) => !b.disabled)',
    );
    expect(enabled).toEqual([true, true]);
    await app.screenshot('three-way-merge.png');
    await app.session.execute('document.querySelector(".kv-merge-menu-item").click()');
    await waitForText(app.session, '[data-notices]', 'マージ結果をコピーしました');
  });
});

describe('saving a three-way merge with its conflict still open', () => {
  const toasts = () =>
    app.session.execute<string[]>(
      'return [...document.querySelectorAll("[data-notices] .notice")].map((t) => t.textContent)',
    );
  const openMenuAndDownload = async () => {
    await app.session.execute(
      'document.querySelector(\'button[title="マージ結果をコピーまたはダウンロード"]\').click()',
    );
    await app.session.waitFor(async () => (await count('.kv-merge-menu-item')) === 2);
    await app.session.execute('document.querySelectorAll(".kv-merge-menu-item")[1].click()');
  };
  const agree = async () => {
    await waitForText(
      app.session,
      '.confirm-dialog',
      '未解決のコンフリクトが 1 件あります。マーカーを含めたまま保存しますか？',
    );
    await app.session.execute('document.querySelector(".confirm-dialog .primary-button").click()');
  };

  beforeAll(async () => {
    await freshIntake(app.session);
    // Dropped as files: a text field would hand back its breaks as LF.
    const bytes = (text: string) => [...Buffer.from(text)];
    await dropFiles(app.session, 0, [
      { name: 'left.txt', bytes: bytes('one\r\nLEFT\r\nthree\r\n') },
    ]);
    await dropFiles(app.session, 1, [
      { name: 'right.txt', bytes: bytes('one\r\nRIGHT\r\nthree\r\n') },
    ]);
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `return [...document.querySelectorAll('.input-slot-text')].every((t) => t.value.includes('three'))`,
      ),
    );
    await clickButton(app.session, '比較する');
    await clickButton(app.session, 'マージを開始');
    await app.session.execute(
      `const input = document.querySelector('[data-testid="merge-base-input"]');
       const transfer = new DataTransfer();
       transfer.items.add(new File(['one\\r\\ntwo\\r\\nthree\\r\\n'], 'base.txt'));
       input.files = transfer.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await waitForText(app.session, '.kv-merge-toolbar', '未解決 1 / 1');
  });

  it('shows the conflict block in the result, asks first, and tells only of a save that was written', async () => {
    const marked = await app.session.execute<string[]>(
      'return [...document.querySelectorAll(".kv-merge-result .kv-merge-line--conflict .kv-merge-line-text")].map((e) => e.textContent)',
    );
    expect(marked).toEqual([
      '<<<<<<< 左',
      'LEFT',
      '||||||| 共通祖先',
      'two',
      '=======',
      'RIGHT',
      '>>>>>>> 右',
    ]);
    await app.screenshot('three-way-merge-open-conflict.png');

    // Cancelled in the save dialog: nothing is said and nothing is written.
    await openMenuAndDownload();
    await agree();
    const dialog = await waitForWindow('名前を付けて保存');
    await keys(dialog, 'Escape');
    await windowGone('名前を付けて保存');

    // Saved the second time: the notice comes once the file is there, and it is the only one.
    const target = join(app.home, 'merged.txt');
    await openMenuAndDownload();
    await agree();
    await saveAs('名前を付けて保存', target);
    await app.session.waitFor(async () =>
      (await toasts()).some((t) => t.includes('マージ結果をダウンロードしました')),
    );
    expect(existsSync(target)).toBe(true);
    expect(readFileSync(target, 'latin1')).toBe(
      Buffer.from(
        'one\r\n<<<<<<< 左\r\nLEFT\r\n||||||| 共通祖先\r\ntwo\r\n=======\r\nRIGHT\r\n>>>>>>> 右\r\nthree\r\n',
      ).toString('latin1'),
    );
    const said = (await toasts()).filter((t) => t.includes('マージ結果をダウンロードしました'));
    expect(said.length).toBe(1);
    expect(said[0]).toContain(target);
  });
});

describe('a patch exported while whitespace is ignored', () => {
  it('is made from the texts as read, so GNU patch gives the right file byte for byte', async () => {
    await freshIntake(app.session);
    const left = 'keep\r\na b\nx\r\n';
    const right = 'keep\r\na  b\ny\r\n';
    const bytes = (text: string) => [...Buffer.from(text)];
    await dropFiles(app.session, 0, [{ name: 'w.txt', bytes: bytes(left) }]);
    await dropFiles(app.session, 1, [{ name: 'w.txt', bytes: bytes(right) }]);
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `return [...document.querySelectorAll('.input-slot-text')].every((t) => t.value.includes('keep'))`,
      ),
    );
    await clickButton(app.session, '比較する');
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `return [...document.querySelectorAll('.results-option')].some((l) => l.textContent.includes('空白の違いを無視'))`,
      ),
    );
    await app.session.execute(
      `[...document.querySelectorAll('.results-option')].find((l) => l.textContent.includes('空白の違いを無視')).querySelector('input').click()`,
    );
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `return [...document.querySelectorAll('.results-option')].find((l) => l.textContent.includes('空白の違いを無視')).querySelector('input').checked`,
      ),
    );
    await app.session.execute('document.querySelector(".kv-export-button").click()');
    // The comparison runs again with the option; the export waits for it.
    const patchItem = `[...document.querySelectorAll('.kv-export-item')].find((b) => b.textContent.includes('.patch'))`;
    await app.session.waitFor(() =>
      app.session.execute<boolean>(`const b = ${patchItem}; return !!b && !b.disabled;`),
    );
    await app.session.execute(`${patchItem}.click()`);
    const target = join(app.home, 'w.patch');
    await saveAs('名前を付けて保存', target);
    await waitForText(app.session, '[data-notices]', '.patch ファイルをダウンロードしました');
    writeFileSync(join(app.home, 'w.txt'), left);
    execFileSync('patch', ['--binary', '-s', join(app.home, 'w.txt'), target]);
    expect(readFileSync(join(app.home, 'w.txt'), 'latin1')).toBe(
      Buffer.from(right).toString('latin1'),
    );
  });
});
