import { beforeAll, describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';
import { clickButton, paste, textOf, waitForText } from './workspacePage';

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
