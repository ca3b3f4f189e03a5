// Two folders in the program window, chosen in the host's real GTK folder
// chooser and compared by the native engine: the rows with every kind of
// entry accounted for, a file edited outside the program marked as changed,
// the pair opened with the text it has now, back to the list, and 再比較.
import { execFileSync } from 'node:child_process';
import { mkdirSync, renameSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { chooseFolders, compareFolders, openFolderMode, writeFolderTrees } from './folderTrees';
import { runProgramForFile, type Session } from './webdriver';
import { clickButton, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

function folders(home: string): { left: string; right: string } {
  const { left, right } = writeFolderTrees(
    home,
    {
      left: {
        'same.txt': 'a\nb\n',
        'main.c': 'int main() {\n  return 0;\n}\n',
        'gone.txt': 'old\n',
        'sub/deep.txt': 'deep\n',
      },
      right: {
        'same.txt': 'a\r\nb',
        'main.c': 'int main() {\n  return 1;\n}\n',
        'new.txt': 'new\n',
        'sub/deep.txt': 'deep\n',
      },
    },
    { left: 'before', right: 'after' },
  );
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
    // The FIFO is left out with its reason; everything else is a row.
    await compareFolders(session, left, right, '対象 7 / 除外 1');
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

  it('shows a run that cannot read a folder in the shared failure display, and retries it', async () => {
    const { session } = app;
    const { left, right } = writeFolderTrees(app.home, {
      left: { 'a.txt': 'a\n' },
      right: { 'a.txt': 'b\n' },
    });
    await openFolderMode(session);
    await chooseFolders(session, left, right);
    // Gone between the pick and the start: the run fails reading it, and says so.
    renameSync(left, `${left}.away`);
    await clickButton(session, '比較開始');
    await waitForText(session, '.worker-failure', 'フォルダ比較に失敗しました');
    const failure = (await textOf(session, '.worker-failure'))!;
    expect(failure).toContain('左フォルダを開けませんでした');
    expect(failure).toContain('工程: 読み込み');
    expect(failure).toContain('試行 1 / 3');
    await app.screenshot('folders-failure.png');
    // Back in place, the retry reads it again and the failure goes.
    renameSync(`${left}.away`, left);
    await clickButton(session, '再試行');
    await waitForText(session, '.folder-counts', '1 差分');
    expect(await textOf(session, '.worker-failure')).toBeNull();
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
  await compareFolders(session, left, right, '対象 7 / 除外 1');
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
