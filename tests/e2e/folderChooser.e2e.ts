// Both folders of a folder comparison picked in the host's real GTK folder
// chooser (the native engine's own, which WebDriver's automation leaves to the
// host), the comparison started, a pair opened as a file comparison, back to
// the list with its filter and scroll kept, and a second pair opened; the
// autosave keeps the opened pair.
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { chooseFolders, openFolderMode, writeFolderTrees } from './folderTrees';
import { runProgramForFile, type Session } from './webdriver';
import { clickButton, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

/** Three files a side: two that differ, one the same. */
const FILES: Record<string, { left: string; right: string }> = {
  'notes.txt': { left: '会議の記録\n左の結論\n', right: '会議の記録\n右の結論\n' },
  'plan.txt': { left: '計画\n一月に着手\n', right: '計画\n二月に着手\n予算を追加\n' },
  'same.txt': { left: '共通の行\n', right: '共通の行\n' },
};

const side = (which: 'left' | 'right') =>
  Object.fromEntries(Object.entries(FILES).map(([name, text]) => [name, text[which]]));

/** Clicks a row of the list, as a person would, and waits for its preview. */
async function selectRow(session: Session, name: string): Promise<void> {
  const row = `//div[contains(@class, "folder-row")][.//span[@class="folder-row-name" and text()="${name}"]]`;
  // The rows of a filter come from the engine a moment after it is chosen.
  await session.waitFor(() =>
    session.execute<boolean>(
      'return !!document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue',
      [row],
    ),
  );
  await session.clickXPath(row);
  await waitForText(session, '.folder-preview-pane .folder-pane-title', name);
}

async function openSelected(session: Session, newText: string): Promise<void> {
  await clickButton(session, 'ファイル比較で開く');
  await session.waitFor(() =>
    session.execute<boolean>(
      `return [...document.querySelectorAll('.kv-diff-row--modified')]
         .some((row) => row.textContent.includes(arguments[0]))`,
      [newText],
    ),
  );
  await waitForText(session, '.back-control', 'フォルダ一覧へ');
}

describe('the folder chooser of the folder mode', () => {
  it('picks both folders in the real chooser, opens a pair, comes back and opens another', async () => {
    const { session } = app;
    const { left, right } = writeFolderTrees(
      join(app.home, 'picked'),
      { left: side('left'), right: side('right') },
      { left: 'left-side', right: 'right-side' },
    );
    await openFolderMode(session);
    await chooseFolders(session, left, right);
    await clickButton(session, '比較開始');
    await waitForText(session, '.folder-counts', '2 差分');

    // The list filtered to the differences, then a pair opened and back.
    await clickButton(session, '差分 2');
    await selectRow(session, 'notes.txt');
    await openSelected(session, '右の結論');
    await clickButton(session, 'フォルダ一覧へ');
    await waitForText(session, '.folder-preview-pane .folder-pane-title', 'notes.txt');
    expect(
      await session.execute<string | null>(
        'return document.querySelector(".folder-filters [aria-pressed=true]")?.textContent ?? null',
      ),
    ).toBe('差分 2');
    expect(await textOf(session, '.folder-listed')).toBe('2 件を表示');

    await selectRow(session, 'plan.txt');
    await openSelected(session, '二月に着手');
    await app.screenshot('folder-list.png');
    // The tab took the pair and the autosave keeps it.
    await session.waitFor(() =>
      session.execute<boolean>(
        `const s = JSON.parse(localStorage.getItem('kelvorin.session.v1') ?? 'null');
         return !!s && s.leftContent === arguments[0] && s.rightContent === arguments[1];`,
        [FILES['plan.txt']!.left, FILES['plan.txt']!.right],
      ),
    );
  });
});
