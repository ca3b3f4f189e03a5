// Bringing two folders together in the program window: two rows marked with
// the mouse and Shift+↓, copied to the right after the confirmation, the
// counts updated, the action in the log and the replaced file in the trash,
// then 元に戻す puts both folders back byte for byte.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { compareFolders, writeFolderTrees } from './folderTrees';
import { Keys, runProgramForFile } from './webdriver';
import { clickButton, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

const sameTrees = (a: string, b: string) => {
  try {
    execFileSync('diff', ['-r', '--no-dereference', a, b]);
    return true;
  } catch {
    return false;
  }
};

describe('folder synchronisation in the program window', () => {
  it('copies two marked rows to the right after the confirmation and undoes it', async () => {
    const { session } = app;
    const { root, left, right } = writeFolderTrees(app.home, {
      left: { 'a.txt': 'left a\n', 'b.txt': 'only left\n', 'c.txt': 'same\n' },
      right: { 'a.txt': 'right a\n', 'c.txt': 'same\n' },
    });
    const canary = join(root, 'canary');
    mkdirSync(canary);
    writeFileSync(join(canary, 'keep.txt'), 'canary\n');
    cpSync(left, join(root, 'left.orig'), { recursive: true, preserveTimestamps: true });
    cpSync(right, join(root, 'right.orig'), { recursive: true, preserveTimestamps: true });
    cpSync(canary, join(root, 'canary.orig'), { recursive: true });

    await compareFolders(session, left, right, '1 差分 · 1 同一 · 1 左のみ');

    // The first row with the mouse, the next with Shift+↓.
    await waitForText(session, '#folder-row-0', 'a.txt');
    await session.click('#folder-row-0');
    await session.chord(Keys.shift, Keys.down);
    await waitForText(session, '.folder-sync-count', '2 件を選択中');
    await clickButton(session, '右へコピー');
    await waitForText(session, '.folder-sync-dialog', '作成 1 件');
    expect(await textOf(session, '.folder-sync-dialog')).toContain('置き換え 1 件');
    await clickButton(session, '実行する');
    await waitForText(session, '.folder-counts', '0 差分 · 3 同一 · 0 左のみ');
    await waitForText(session, '.folder-sync-log', '右へコピー');
    expect(await textOf(session, '.folder-sync-log')).toContain('a.txt, b.txt');
    expect(readFileSync(join(right, 'a.txt'), 'utf8')).toBe('left a\n');
    expect(readFileSync(join(right, 'b.txt'), 'utf8')).toBe('only left\n');
    const trash = join(app.home, 'data', 'Trash');
    expect(readdirSync(join(trash, 'info'))).toHaveLength(1);
    expect(readFileSync(join(trash, 'files', 'a.txt'), 'utf8')).toBe('right a\n');
    // The side panel's summary carries the same log.
    await clickButton(session, 'パネル');
    await waitForText(session, '.summary-log', '右へコピー');
    await clickButton(session, 'パネル');

    await clickButton(session, '元に戻す');
    await waitForText(session, '.folder-counts', '1 差分 · 1 同一 · 1 左のみ');
    await waitForText(session, '.folder-sync-log', '元に戻しました');
    expect(sameTrees(left, join(root, 'left.orig'))).toBe(true);
    expect(sameTrees(right, join(root, 'right.orig'))).toBe(true);
    expect(readdirSync(join(trash, 'info'))).toHaveLength(0);

    // The changed pair merged in place: both blocks kept, saved over the right file.
    await waitForText(session, '#folder-row-0', 'a.txt');
    await session.click('#folder-row-0');
    await waitForText(session, '.folder-preview-pane .folder-pane-title', 'a.txt');
    await session.clickXPath('//div[@class="folder-sync-bar"]/button[text()="マージ"]');
    await session.waitFor(() =>
      session.execute<boolean>(
        'return !!document.querySelector(`label[title="ブロック 1 で 両方 を採用"]`)',
      ),
    );
    await session.execute(
      'document.querySelector(`label[title="ブロック 1 で 両方 を採用"] input`).click()',
    );
    await session.clickXPath('//div[@class="kv-merge-toolbar"]/button[text()="保存"]');
    await session.waitFor(
      async () => readFileSync(join(right, 'a.txt'), 'utf8') === 'left a\nright a\n',
    );
    await waitForText(session, '.folder-sync-log', 'マージ結果を右に保存');
    expect(readdirSync(join(trash, 'info'))).toHaveLength(1);
    await clickButton(session, '元に戻す');
    await session.waitFor(async () => readFileSync(join(right, 'a.txt'), 'utf8') === 'right a\n');
    expect(sameTrees(right, join(root, 'right.orig'))).toBe(true);

    // The context menu of a row: both sides of c.txt to the trash, then back.
    await waitForText(session, '#folder-row-2', 'c.txt');
    await session.execute(
      `const row = document.querySelector('#folder-row-2');
       const box = row.getBoundingClientRect();
       row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: box.left + 20, clientY: box.top + 10 }));`,
    );
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".folder-sync-menu")'),
    );
    await session.clickXPath('//div[@role="menu"]/button[span[text()="ゴミ箱へ移動（両側）"]]');
    await waitForText(session, '.folder-sync-dialog', 'ゴミ箱へ移動 2 件');
    await clickButton(session, '実行する');
    await waitForText(session, '.folder-counts', '対象 2 /');
    expect(readdirSync(left).sort()).toEqual(['a.txt', 'b.txt']);
    expect(readdirSync(right)).toEqual(['a.txt']);
    // Undo is offered once the action's record is back from the engine.
    await session.waitFor(() =>
      session.execute<boolean>(
        `return [...document.querySelectorAll('button')].some((b) => b.textContent.includes('元に戻す') && !b.disabled)`,
      ),
    );
    await clickButton(session, '元に戻す');
    await waitForText(session, '.folder-counts', '対象 3 /');
    expect(sameTrees(left, join(root, 'left.orig'))).toBe(true);
    expect(sameTrees(right, join(root, 'right.orig'))).toBe(true);
    expect(readdirSync(join(trash, 'info'))).toHaveLength(0);
    expect(sameTrees(canary, join(root, 'canary.orig'))).toBe(true);
  });
});
