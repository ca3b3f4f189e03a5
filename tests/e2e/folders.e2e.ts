import { mkdirSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';
import { clickButton, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

/** Every file of a folder, as a multi-file input takes them from WebDriver. */
const filesOf = (folder: string) =>
  readdirSync(folder)
    .map((name) => join(folder, name))
    .join('\n');

function folders(): { left: string; right: string } {
  const root = mkdtempSync(join(tmpdir(), 'kelvorin-folders-'));
  const write = (path: string, text: string) => {
    mkdirSync(join(path, '..'), { recursive: true });
    writeFileSync(path, text);
  };
  const left = join(root, 'before');
  const right = join(root, 'after');
  write(join(left, 'same.txt'), 'a\nb\n');
  write(join(right, 'same.txt'), 'a\r\nb');
  write(join(left, 'main.c'), 'int main() {\n  return 0;\n}\n');
  write(join(right, 'main.c'), 'int main() {\n  return 1;\n}\n');
  write(join(left, 'gone.txt'), 'old\n');
  write(join(right, 'new.txt'), 'new\n');
  write(join(right, 'logo.png'), 'not really an image');
  return { left, right };
}

describe('two folders in the program window', () => {
  it('reads both folders, lists the pairs, opens one and comes back', async () => {
    const { session } = app;
    const { left, right } = folders();
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".mode-links")'),
    );
    await clickButton(session, 'フォルダを比較');
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".folder-view")'),
    );

    // Under automation the web engine answers file inputs itself with the
    // paths WebDriver gives it, one by one, and never asks the host, so the
    // folder chooser cannot be reached from here; the files of each folder
    // are handed over instead.
    await session.sendKeys('.folder-picker input[data-side="left"]', filesOf(left));
    await waitForText(session, '.folder-pickers', '3 ファイル');
    await session.sendKeys('.folder-picker input[data-side="right"]', filesOf(right));
    // The right folder's image is left out, so both sides read three files.
    await session.waitFor(
      async () => (await textOf(session, '.folder-pickers'))!.split('3 ファイル').length === 3,
    );

    await clickButton(session, '比較開始');
    await waitForText(session, '.folder-counts', '対象 4 / 除外 1');
    expect(await textOf(session, '.folder-counts')).toContain('1 差分');
    expect(
      await session.execute<string[]>(
        'return [...document.querySelectorAll(".folder-row-name")].map((e) => e.textContent)',
      ),
    ).toEqual(['main.c', 'gone.txt', 'new.txt', 'same.txt']);
    await app.screenshot('folders.png');

    await clickButton(session, 'ファイル比較で開く');
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".kv-diff-row--modified")'),
    );
    await waitForText(session, '.back-control', 'フォルダ一覧へ');
    await clickButton(session, 'フォルダ一覧へ');
    await waitForText(session, '.folder-preview-pane', 'main.c');
    expect(await textOf(session, '.folder-counts')).toContain('対象 4');

    // A file edited outside the program after the pick: the web engine no
    // longer hands out its old snapshot, and 再比較 says so and what to do.
    writeFileSync(join(right, 'main.c'), 'int main() {\n  return 2;\n}\n');
    await clickButton(session, '再比較');
    await waitForText(session, '[data-notices]', '読み込めなかったファイルがあります');
    expect(await textOf(session, '[data-notices]')).toContain('左右のフォルダを選び直して');
    await waitForText(session, '.folder-counts', '除外 2');
    await clickButton(session, '読み込めなかったファイル (2)');
    await waitForText(session, '.folder-skip-list', '読み込み不可');
    expect(await textOf(session, '.folder-skip-list')).toContain('main.c');
    // The left file is still there, now on its own.
    expect(await textOf(session, '.folder-counts')).toContain('2 左のみ');
    await app.screenshot('folders-recompare.png');
  });
});
