// Two folders in the program window, chosen in the host's real GTK folder
// chooser and compared by the native engine: the rows with every kind of
// entry accounted for, a file edited outside the program marked as changed,
// the pair opened with the text it has now, back to the list, and 再比較.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { chooseFolderSide } from './nativeDialogs';
import { runProgramForFile, type Session } from './webdriver';
import { clickButton, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

function folders(home: string): { left: string; right: string } {
  const root = mkdtempSync(join(home, 'folders-'));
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
  write(join(left, 'sub/deep.txt'), 'deep\n');
  write(join(right, 'sub/deep.txt'), 'deep\n');
  mkdirSync(join(left, 'empty'));
  mkdirSync(join(right, 'empty'));
  symlinkSync('main.c', join(left, 'link'));
  symlinkSync('main.c', join(right, 'link'));
  execFileSync('mkfifo', [join(left, 'pipe')]);
  return { left, right };
}

const rowNames = (session: Session) =>
  session.execute<string[]>(
    'return [...document.querySelectorAll(".folder-row-name")].map((e) => e.textContent)',
  );

describe('two folders in the program window', () => {
  it('compares two chosen folders, marks a file edited outside, opens it as it is now', async () => {
    const { session } = app;
    const { left, right } = folders(app.home);
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".mode-links")'),
    );
    await clickButton(session, 'フォルダを比較');
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".folder-view")'),
    );

    await chooseFolderSide(session, 'left', left);
    await waitForText(session, '.folder-pickers', 'before');
    await chooseFolderSide(session, 'right', right);
    await waitForText(session, '.folder-pickers', 'after');

    await clickButton(session, '比較開始');
    // The FIFO is left out with its reason; everything else is a row.
    await waitForText(session, '.folder-counts', '対象 7 / 除外 1');
    expect(await textOf(session, '.folder-counts')).toContain('1 差分');
    expect(await textOf(session, '.folder-counts')).toContain('4 同一');
    expect(await rowNames(session)).toEqual([
      'main.c',
      'gone.txt',
      'new.txt',
      'empty/',
      'link',
      'same.txt',
      'sub/deep.txt',
    ]);
    await clickButton(session, '読み込めなかったファイル (1)');
    await waitForText(session, '.folder-skip-list', '特殊ファイル');
    expect(await textOf(session, '.folder-skip-list')).toContain('pipe');
    await app.screenshot('folders.png');

    // Edited outside the program: the watcher marks the row.
    writeFileSync(join(right, 'main.c'), 'int main() {\n  return 2;\n}\n');
    await waitForText(session, '.folder-changed', '変更を検出しました — 再比較');
    await waitForText(session, '.folder-row--changed', 'main.c');
    await app.screenshot('folders-changed.png');

    // The pair opens with the file as it is now.
    await waitForText(session, '.folder-preview-pane .folder-pane-title', 'main.c');
    await clickButton(session, 'ファイル比較で開く');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return [...document.querySelectorAll('.kv-diff-row--modified')]
           .some((row) => row.textContent.includes('return 2'))`,
      ),
    );
    await waitForText(session, '.back-control', 'フォルダ一覧へ');
    await clickButton(session, 'フォルダ一覧へ');
    await waitForText(session, '.folder-preview-pane', 'main.c');

    // 再比較 reads both trees again and clears the marks.
    await clickButton(session, '変更を検出しました — 再比較');
    await session.waitFor(async () => {
      const changed = await session.execute<boolean>(
        'return !!document.querySelector(".folder-changed")',
      );
      const counts = await textOf(session, '.folder-counts');
      return !changed && !!counts && counts.includes('対象 7');
    });
    expect(await textOf(session, '.folder-counts')).toContain('1 差分');
    await waitForText(session, '.folder-preview-pane', 'return 2');
  });
});

/** The folder paths the open-tabs database keeps for each tab, in order. */
const storedFolderPaths = (session: Session) =>
  session.executeAsync<({ left: string; right: string } | null)[] | null>(
    `const done = arguments[arguments.length - 1];
     const open = indexedDB.open('kelvorin.openTabs');
     open.onerror = () => done(null);
     open.onsuccess = () => {
       const db = open.result;
       if (!db.objectStoreNames.contains('window')) { db.close(); done(null); return; }
       const tx = db.transaction(['window', 'tabRecords'], 'readonly');
       const w = tx.objectStore('window').get('window.v1');
       const all = tx.objectStore('tabRecords').getAll();
       const keys = tx.objectStore('tabRecords').getAllKeys();
       tx.oncomplete = () => {
         db.close();
         if (!w.result) { done(null); return; }
         const byId = new Map(keys.result.map((k, i) => [k, all.result[i]]));
         done(w.result.order.map((id) => byId.get(id)?.folderPaths ?? null));
       };
     };`,
  );

async function compareChosen(session: Session, left: string, right: string) {
  await session.waitFor(() =>
    session.execute<boolean>('return !!document.querySelector(".mode-links")'),
  );
  await clickButton(session, 'フォルダを比較');
  await session.waitFor(() =>
    session.execute<boolean>('return !!document.querySelector(".folder-view")'),
  );
  await chooseFolderSide(session, 'left', left);
  await waitForText(session, '.folder-pickers', 'before');
  await chooseFolderSide(session, 'right', right);
  await waitForText(session, '.folder-pickers', 'after');
  await clickButton(session, '比較開始');
  await waitForText(session, '.folder-counts', '対象 7 / 除外 1');
  await session.waitFor(async () => {
    const kept = await storedFolderPaths(session);
    return !!kept && kept.some((p) => p?.left === left && p.right === right);
  });
}

describe('a folder tab after a restart', () => {
  it('compares the same two folders again, read from the disk as it is now', async () => {
    const { left, right } = folders(app.home);
    await compareChosen(app.session, left, right);
    // Changed while the program is closed: the restored tab shows the disk, not a stored result.
    writeFileSync(join(right, 'same.txt'), 'a\nc\n');
    await app.restart();
    const { session } = app;
    await waitForText(session, '.folder-counts', '対象 7 / 除外 1');
    expect(await textOf(session, '.folder-pickers')).toContain('before');
    expect(await textOf(session, '.folder-pickers')).toContain('after');
    expect(await textOf(session, '.folder-counts')).toContain('2 差分');
    expect(await rowNames(session)).toContain('same.txt');
    await app.screenshot('folders-restored.png');
  });

  it('says plainly which folder could not be found', async () => {
    const { left, right } = folders(app.home);
    await compareChosen(app.session, left, right);
    rmSync(right, { recursive: true });
    await app.restart();
    const { session } = app;
    await waitForText(
      session,
      '[data-notices]',
      `フォルダが見つからないため復元できませんでした: ${right}`,
    );
    // The tab stays, with the folder that is still there chosen, to pick the other again.
    await waitForText(session, '.folder-pickers', 'before');
    await app.screenshot('folders-restore-missing.png');
  });
});
