// Both folders of a folder comparison picked in the host's real GTK folder
// chooser. Under automation the engine answers every chooser itself and never
// shows one, so the test first goes the whole way under WebDriver, with the
// folders' files handed to the inputs, to learn where each control is; then it
// runs the program without automation on a fresh data home and clicks the same
// points with xdotool: both folders chosen in the real chooser, the comparison
// started, a pair opened as a file comparison, back to the list and a second
// pair opened. What the program saved is read back under WebDriver.
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  chooseFolder,
  clickAt,
  type Rect,
  waitForLook,
  waitForWindow,
  windowGone,
  windowSize,
} from './desktop';
import {
  Driver,
  runProgramForFile,
  startWithoutAutomation,
  type Session,
  waitForStoredItem,
} from './webdriver';
import { clickButton, waitForText } from './workspacePage';

const app = runProgramForFile();
const CHOOSER_TITLE = '比較するフォルダを選択';

/** Three files a side: two that differ, one the same. ASCII paths, as xdotool types them. */
const FILES: Record<string, { left: string; right: string }> = {
  'notes.txt': { left: '会議の記録\n左の結論\n', right: '会議の記録\n右の結論\n' },
  'plan.txt': { left: '計画\n一月に着手\n', right: '計画\n二月に着手\n予算を追加\n' },
  'same.txt': { left: '共通の行\n', right: '共通の行\n' },
};

function folders(root: string): { left: string; right: string } {
  const left = join(root, 'left-side');
  const right = join(root, 'right-side');
  mkdirSync(left, { recursive: true });
  mkdirSync(right, { recursive: true });
  for (const [name, text] of Object.entries(FILES)) {
    writeFileSync(join(left, name), text.left);
    writeFileSync(join(right, name), text.right);
  }
  return { left, right };
}

/** The rectangle of the first element matching `css` whose text contains `text`, or of the one with that aria label. */
const rectOf = (session: Session, css: string, text: string) =>
  session.execute<Rect>(
    `const e = [...document.querySelectorAll(arguments[0])]
       .find((x) => x.textContent.includes(arguments[1]) || x.getAttribute('aria-label') === arguments[1]);
     if (!e) throw new Error('nothing to click for ' + arguments[0] + ' ' + arguments[1]);
     const r = e.getBoundingClientRect();
     return { x: r.left, y: r.top, width: r.width, height: r.height };`,
    [css, text],
  );

const rowOf = (session: Session, name: string) => rectOf(session, '.folder-row', name);

/** The rectangle holding both rectangles. */
const around = (a: Rect, b: Rect): Rect => {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return {
    x,
    y,
    width: Math.max(a.x + a.width, b.x + b.width) - x,
    height: Math.max(a.y + a.height, b.y + b.height) - y,
  };
};

/** Clicks a row of the list, as a person would, and waits for its preview. */
async function selectRow(session: Session, name: string): Promise<void> {
  await session.clickXPath(
    `//div[contains(@class, "folder-row")][.//span[@class="folder-row-name" and text()="${name}"]]`,
  );
  await waitForText(session, '.folder-preview-pane .folder-pane-title', name);
}

const filesOf = (folder: string) =>
  readdirSync(folder)
    .map((name) => join(folder, name))
    .join('\n');

describe('the folder chooser of the folder mode', () => {
  it('picks both folders in the real chooser, opens a pair, comes back and opens another', async () => {
    const { session } = app;
    const { left, right } = folders(join(app.home, 'picked'));

    // Under automation: every step a person takes, where its control is, and
    // how the window looks when the page is ready for it (the run without
    // automation below waits for each look before its click).
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".mode-links")'),
    );
    const size = await session.execute<{ width: number; height: number }>(
      'return { width: innerWidth, height: innerHeight }',
    );
    const folderMode = await rectOf(session, 'button', 'フォルダを比較');
    const intake = await session.screenshot();
    await clickButton(session, 'フォルダを比較');
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".folder-view")'),
    );
    const leftPicker = await rectOf(session, 'button', '左フォルダを選択');
    const rightPicker = await rectOf(session, 'button', '右フォルダを選択');
    const folderView = await session.screenshot();
    await session.sendKeys('.folder-picker input[data-side="left"]', filesOf(left));
    await waitForText(session, '.folder-pickers', '3 ファイル');
    await session.sendKeys('.folder-picker input[data-side="right"]', filesOf(right));
    await session.waitFor(() =>
      session.execute<boolean>(
        'return document.querySelector(".folder-pickers").textContent.split("3 ファイル").length === 3',
      ),
    );
    const start = await rectOf(session, 'button', '比較開始');
    const bothPicked = await session.screenshot();
    await clickButton(session, '比較開始');
    await waitForText(session, '.folder-counts', '2 差分');
    const notesRow = await rowOf(session, 'notes.txt');
    const planRow = await rowOf(session, 'plan.txt');
    const rows = around(notesRow, planRow);
    const listed = await session.screenshot();
    await selectRow(session, 'notes.txt');
    const openNotes = await rectOf(session, 'button', 'ファイル比較で開く');
    const notesSelected = await session.screenshot();
    await clickButton(session, 'ファイル比較で開く');
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".kv-diff-row--modified")'),
    );
    await waitForText(session, '.back-control', 'フォルダ一覧へ');
    const back = await rectOf(session, '.back-control', 'フォルダ一覧へ');
    const notesOpen = await session.screenshot();
    await clickButton(session, 'フォルダ一覧へ');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return !document.querySelector('.kv-diff-counter') &&
           !!document.querySelector('.folder-counts')?.textContent.includes('2 差分')`,
      ),
    );
    // The list comes back as it was, so its rows are where they were measured.
    expect(await rowOf(session, 'plan.txt')).toEqual(planRow);
    const listedAgain = await session.screenshot();
    await selectRow(session, 'plan.txt');
    const openPlan = await rectOf(session, 'button', 'ファイル比較で開く');
    const planSelected = await session.screenshot();
    await app.screenshot('folder-list.png');
    await session.close();
    await windowGone('kelvorin');

    // Without automation, on a data home of its own: what the program saves
    // there comes from this run alone.
    const reader = await Driver.start();
    try {
      const program = startWithoutAutomation(reader.home);
      try {
        const id = await waitForWindow('kelvorin');
        // The page fills the window: same size as under automation, so the same points.
        expect(await windowSize(id)).toEqual(size);
        const click = (r: Rect) => clickAt(id, r.x + r.width / 2, r.y + r.height / 2);
        await waitForLook(id, intake, folderMode);
        await click(folderMode);
        await waitForLook(id, folderView, leftPicker);
        await click(leftPicker);
        await chooseFolder(CHOOSER_TITLE, left);
        // Each side's picker stays open to a click while the other side reads.
        await click(rightPicker);
        await chooseFolder(CHOOSER_TITLE, right);
        // 比較開始 turns on once both sides are read.
        await waitForLook(id, bothPicked, start);
        await click(start);
        await waitForLook(id, listed, rows);
        await click(notesRow);
        await waitForLook(id, notesSelected, around(rows, openNotes));
        await click(openNotes);
        await waitForLook(id, notesOpen, back);
        await click(back);
        await waitForLook(id, listedAgain, rows);
        await click(planRow);
        await waitForLook(id, planSelected, around(rows, openPlan));
        await click(openPlan);
        // The tab takes the pair and the autosave keeps it; the store on disk shows when.
        await waitForStoredItem(reader.home, 'kelvorin.session.v1', (saved) => {
          const s = JSON.parse(saved) as { leftContent?: string; rightContent?: string };
          return (
            s.leftContent === FILES['plan.txt']!.left && s.rightContent === FILES['plan.txt']!.right
          );
        });
      } finally {
        if (program.exitCode === null && program.signalCode === null) {
          const exited = new Promise((r) => program.once('exit', r));
          program.kill('SIGTERM');
          await exited;
        }
      }

      const check = await reader.open();
      try {
        await check.waitFor(() =>
          check.execute<boolean>('return !!localStorage.getItem("kelvorin.session.v1")'),
        );
        const saved = await check.execute<Record<string, string>>(
          `const s = JSON.parse(localStorage.getItem('kelvorin.session.v1'));
           return { leftFilename: s.leftFilename, leftContent: s.leftContent,
                    rightFilename: s.rightFilename, rightContent: s.rightContent };`,
        );
        expect(saved).toEqual({
          leftFilename: 'plan.txt',
          leftContent: FILES['plan.txt']!.left,
          rightFilename: 'plan.txt',
          rightContent: FILES['plan.txt']!.right,
        });
      } finally {
        await check.close();
      }
    } finally {
      await reader.stop();
    }
  });
});
