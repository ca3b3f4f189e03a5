// Editing where the files are compared: two files named on the command line,
// a change taken across with its gutter arrow, Ctrl+S, and the file on disk
// checked byte for byte with `cmp` against what `iconv` makes of the expected
// text; then the file changed by another program, with and without edits.
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Driver, Keys, PROGRAM, type Session } from './webdriver';
import { killProgram } from './programProcesses';
import { clickButton } from './workspacePage';

let driver: Driver;
let session: Session;
let work: string;

beforeAll(async () => {
  process.env.KELVORIN_AUTOMATION_SINGLE_INSTANCE = '1';
  try {
    driver = await Driver.start();
    session = await driver.open();
  } finally {
    delete process.env.KELVORIN_AUTOMATION_SINGLE_INSTANCE;
  }
  work = join(driver.home, 'work');
  mkdirSync(work);
});

afterAll(async () => {
  await session?.close().catch(() => undefined);
  await driver?.stop();
});

/** `text` (UTF-8 here) written in `charset` by iconv. */
function iconvFile(path: string, text: string, charset: string): void {
  const made = spawnSync('iconv', ['-f', 'UTF-8', '-t', charset], { input: text });
  expect(made.status, made.stderr.toString()).toBe(0);
  writeFileSync(path, made.stdout);
}

/** `cmp`'s verdict, with both files' bytes in the message when they differ. */
function expectSameBytes(a: string, b: string): void {
  const same = spawnSync('cmp', [a, b]).status === 0;
  const hex = (path: string) => readFileSync(path).toString('hex');
  expect(same, `${a}: ${hex(a)}\n${b}: ${hex(b)}`).toBe(true);
}

/** A second launch, as a terminal or git difftool starts one; it hands over and ends. */
async function compareFromCommandLine(left: string, right: string): Promise<void> {
  const child = spawn(PROGRAM, [left, right], { cwd: work, env: process.env, stdio: 'ignore' });
  const status = await new Promise<number | null>((done) => child.on('close', done));
  expect(status).toBe(0);
}

const panel = `document.querySelector('[role="tabpanel"]:not([hidden])')`;

const noticeTitles = () =>
  session.execute<string[]>(
    `return [...document.querySelectorAll('.notice-title')].map((e) => e.textContent ?? '');`,
  );

async function waitForNotice(text: string): Promise<void> {
  await session.waitFor(async () => (await noticeTitles()).some((t) => t.includes(text)));
}

async function clickArrow(direction: 'right' | 'left'): Promise<void> {
  await session.waitFor(() =>
    session.execute<boolean>(
      `const b = ${panel}?.querySelector('.kv-copy-arrow--${direction}');
       if (!b) return false;
       b.click();
       return true;`,
    ),
  );
}

async function waitForQuestion(): Promise<void> {
  await session.waitFor(() =>
    session.execute<boolean>(
      `return (document.querySelector('dialog.choice-dialog[open]')?.textContent ?? '')
         .includes('ディスク上のファイルが変更されています');`,
    ),
  );
}

async function answer(label: string): Promise<void> {
  await session.execute(
    `[...document.querySelectorAll('dialog.choice-dialog[open] button')]
       .find((b) => b.textContent === arguments[0]).click();`,
    [label],
  );
  await session.waitFor(() =>
    session.execute<boolean>(`return !document.querySelector('dialog.choice-dialog[open]');`),
  );
}

describe('editing a comparison of two files', () => {
  it('takes a change to the right, saves with Ctrl+S in the file’s own encoding, and the tab is saved', async () => {
    const left = join(work, 'left.txt');
    const right = join(work, 'right.txt');
    const expected = join(work, 'expected.txt');
    iconvFile(left, '一行目\n二行目\n三行目\n', 'UTF-8');
    iconvFile(right, 'ソース\r\n別の行\r\n三行目\r\n', 'SHIFT_JIS');
    // The right keeps its CRLF breaks and its Shift_JIS.
    iconvFile(expected, '一行目\r\n二行目\r\n三行目\r\n', 'SHIFT_JIS');
    await compareFromCommandLine(left, right);
    await session.waitFor(() =>
      session.execute<boolean>(
        `return [...document.querySelectorAll('.tab-label')].some((e) => e.textContent === 'left.txt ↔ right.txt')
           && !!${panel}?.querySelector('.kv-copy-arrow--right');`,
      ),
    );
    await clickArrow('right');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return !!document.querySelector('.tab-button[aria-label$="（未保存の変更あり）"]');`,
      ),
    );

    // Back one step and forward again: the history is one for both sides.
    await session.chord(Keys.control, 'z');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return !document.querySelector('.tab-button[aria-label$="（未保存の変更あり）"]');`,
      ),
    );
    await session.chord(Keys.control, Keys.shift, 'z');
    // Saved once the step forward is back in the tab.
    await session.waitFor(() =>
      session.execute<boolean>(
        `return !!document.querySelector('.tab-button[aria-label$="（未保存の変更あり）"]');`,
      ),
    );
    await session.chord(Keys.control, 's');
    await waitForNotice('right.txt を保存しました');
    expectSameBytes(right, expected);
    await session.waitFor(() =>
      session.execute<boolean>(
        `return !document.querySelector('.tab-button[aria-label$="（未保存の変更あり）"]');`,
      ),
    );
  });

  it('reads a file changed on disk again, and asks before anything when there are edits', async () => {
    const left = join(work, 'a.c');
    const right = join(work, 'b.c');
    writeFileSync(left, 'int a;\nint b;\n');
    writeFileSync(right, 'int a;\nint c;\n');
    await compareFromCommandLine(left, right);
    await session.waitFor(() =>
      session.execute<boolean>(`return !!${panel}?.querySelector('.kv-copy-arrow--left');`),
    );
    // No edits: the tab follows the file and says so.
    writeFileSync(right, 'int a;\nint d;\n');
    await waitForNotice('b.c がディスク上で変更されたため、読み直して比較しました');
    await session.waitFor(() =>
      session.execute<boolean>(`return (${panel}?.textContent ?? '').includes('int d;');`),
    );

    // With an edit: the question, and 取り消し keeps the edit and the file.
    await clickArrow('left');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return !!document.querySelector('.tab-button[aria-label$="（未保存の変更あり）"]');`,
      ),
    );
    // The edited left changes on disk: the question, and 取り消し keeps both.
    writeFileSync(left, 'int a;\nint z;\n');
    await waitForQuestion();
    await answer('取り消し');
    expect(spawnSync('cat', [left]).stdout.toString()).toBe('int a;\nint z;\n');
    // Saving meets the same question; 上書き writes the edit.
    await session.chord(Keys.control, 's');
    await waitForQuestion();
    await answer('上書き');
    await waitForNotice('a.c を保存しました');
    expect(spawnSync('cat', [left]).stdout.toString()).toBe('int a;\nint d;\n');
  });
});

describe('editing with the keyboard and the code editor', () => {
  it('takes the active change with Alt+→ where the view is, then types in the right side and saves', async () => {
    const lines = (change: (i: number) => string) =>
      Array.from({ length: 400 }, (_, i) => `${change(i)}\n`).join('');
    const left = join(work, 'long-left.txt');
    const right = join(work, 'long-right.txt');
    writeFileSync(
      left,
      lines((i) => (i === 50 || i === 350 ? `左 ${i}` : `行 ${i}`)),
    );
    writeFileSync(
      right,
      lines((i) => (i === 50 || i === 350 ? `右 ${i}` : `行 ${i}`)),
    );
    await compareFromCommandLine(left, right);
    await session.waitFor(async () =>
      (
        await session.execute<string>(
          `return ${panel}?.querySelector('.kv-diff-counter')?.textContent ?? '';`,
        )
      ).startsWith('1 / 2'),
    );
    await session.chord(Keys.alt, Keys.down);
    await session.waitFor(async () =>
      (
        await session.execute<string>(
          `return ${panel}?.querySelector('.kv-diff-counter')?.textContent ?? '';`,
        )
      ).startsWith('2 / 2'),
    );
    const paneTop = () =>
      session.execute<number>(`return ${panel}.querySelector('.kv-diff-pane--right').scrollTop;`);
    // The step scrolls smoothly: wait until the second change is in view and the pane rests.
    let last = -1;
    await session.waitFor(async () => {
      const top = await paneTop();
      const rests = top > 3000 && top === last;
      last = top;
      return rests;
    });
    const before = last;
    await session.chord(Keys.alt, '\uE014');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return (${panel}?.querySelector('.kv-diff-counter')?.textContent ?? '').startsWith('1 / 1');`,
      ),
    );
    // The view stayed where the reader was (the rows around the change settle by a row or so).
    expect(Math.abs((await paneTop()) - before)).toBeLessThan(60);

    // The right side in the code editor: type a line at its start, and save.
    await session.execute(
      `[...${panel}.querySelectorAll('.text-edit-bar button')].find((b) => b.textContent.startsWith('右: 編集')).click();`,
    );
    await session.waitFor(() =>
      session.execute<boolean>(
        `return !!${panel}?.querySelector('.side-code-editor .cm-content');`,
      ),
    );
    await session.execute(`${panel}.querySelector('.side-code-editor .cm-content').focus();`);
    await session.typeText('top\uE007');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return (${panel}?.querySelector('.kv-diff-pane--left')?.textContent ?? '').length > 0
           && (${panel}?.querySelector('.kv-diff-counter')?.textContent ?? '').endsWith('2 差分');`,
      ),
    );
    await session.chord(Keys.control, 's');
    await waitForNotice('long-right.txt を保存しました');
    const expected = join(work, 'long-expected.txt');
    writeFileSync(
      expected,
      'top\n' + lines((i) => (i === 350 ? `左 ${i}` : i === 50 ? `右 ${i}` : `行 ${i}`)),
    );
    expectSameBytes(right, expected);
  });
  it('saves a side of a folder pair opened as a file comparison back to its file in the folder', async () => {
    const leftFolder = join(work, 'pair-left');
    const rightFolder = join(work, 'pair-right');
    mkdirSync(join(leftFolder, 'sub'), { recursive: true });
    mkdirSync(join(rightFolder, 'sub'), { recursive: true });
    iconvFile(join(leftFolder, 'sub', 'memo.txt'), '見出し\r\n左の行\r\n', 'EUC-JP');
    iconvFile(join(rightFolder, 'sub', 'memo.txt'), '見出し\r\n右の行\r\n', 'EUC-JP');
    const expected = join(work, 'pair-expected.txt');
    iconvFile(expected, '見出し\r\n左の行\r\n', 'EUC-JP');
    await compareFromCommandLine(leftFolder, rightFolder);
    await session.waitFor(() =>
      session.execute<boolean>(
        `return (document.querySelector('.folder-preview-pane .folder-pane-title')?.textContent ?? '')
           .includes('memo.txt');`,
      ),
    );
    await clickButton(session, 'ファイル比較で開く');
    await clickArrow('right');
    await session.chord(Keys.control, 's');
    await waitForNotice('memo.txt を保存しました');
    expectSameBytes(join(rightFolder, 'sub', 'memo.txt'), expected);
    expectSameBytes(join(leftFolder, 'sub', 'memo.txt'), expected);
  });
  it('saves a tab restored with unsaved edits after a crash to its file, by the identifier the host kept', async () => {
    const left = join(work, 'kept-left.txt');
    const right = join(work, 'kept-right.txt');
    const expected = join(work, 'kept-expected.txt');
    iconvFile(left, '同じ\n左から\n', 'UTF-8');
    iconvFile(right, '同じ\r\n右の元\r\n', 'SHIFT_JIS');
    iconvFile(expected, '同じ\r\n左から\r\n', 'SHIFT_JIS');
    await compareFromCommandLine(left, right);
    await session.waitFor(() =>
      session.execute<boolean>(
        `return [...document.querySelectorAll('.tab-label')].some((e) => e.textContent === 'kept-left.txt ↔ kept-right.txt')
           && !!${panel}?.querySelector('.kv-copy-arrow--right');`,
      ),
    );
    await clickArrow('right');
    // The open tabs' database holds the edit with its link before the crash.
    await session.waitFor(() =>
      session.executeAsync<boolean>(
        `const done = arguments[arguments.length - 1];
         const open = indexedDB.open('kelvorin.openTabs');
         open.onerror = () => done(false);
         open.onsuccess = () => {
           const db = open.result;
           if (!db.objectStoreNames.contains('tabRecords')) { db.close(); done(false); return; }
           const all = db.transaction('tabRecords', 'readonly').objectStore('tabRecords').getAll();
           all.onsuccess = () => {
             db.close();
             done(all.result.some((t) => t.rightFile?.filename === 'kept-right.txt'
               && typeof t.rightFile?.savedFile?.savedText === 'string'));
           };
           all.onerror = () => { db.close(); done(false); };
         };`,
      ),
    );
    await killProgram(driver.home);
    await session.close().catch(() => undefined);
    process.env.KELVORIN_AUTOMATION_SINGLE_INSTANCE = '1';
    try {
      session = await driver.open();
    } finally {
      delete process.env.KELVORIN_AUTOMATION_SINGLE_INSTANCE;
    }
    await waitForNotice('未保存の変更を復元しました');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return !!document.querySelector('.tab-button[aria-label$="（未保存の変更あり）"]')
           && (${panel}?.textContent ?? '').includes('右: 編集 ●');`,
      ),
    );
    await session.chord(Keys.control, 's');
    await waitForNotice('kept-right.txt を保存しました');
    expectSameBytes(right, expected);
  });
});
