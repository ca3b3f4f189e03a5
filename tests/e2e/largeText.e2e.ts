// Large texts through the window as a person meets them: the 大容量テキスト
// button of each side, the real GTK dialog, the job's progress and cancel,
// the rows of the result, a file changed after it was picked, and the engine
// holding nothing once the tab is closed.
import { beforeAll, describe, expect, it } from 'vitest';
import { appendFileSync, createWriteStream, rmSync } from 'node:fs';
import { join } from 'node:path';
import { once } from 'node:events';
import { Keys, runProgramForFile } from './webdriver';
import { choosePath as chooseFile } from './nativeDialogs';
import { clickButton, freshIntake, waitForText } from './workspacePage';

const app = runProgramForFile();

/** The line (from 0) that runs on far past the screen's edge, and the word at its end. */
const LONG_LINE = 100_777;
const LONG_LINE_WORD = 'needle-at-the-end';

/** Writes `lines` numbered lines; every `changeEvery`-th line differs when `changed`. */
async function writeLines(path: string, lines: number, changed: boolean, changeEvery = 100) {
  const out = createWriteStream(path);
  const chunk: string[] = [];
  for (let k = 0; k < lines; k += 1) {
    const mark = changed && k % changeEvery === 7 ? ' (changed)' : '';
    // One long line, the same on both sides, with a word at its very end.
    const tail = k === LONG_LINE ? ` ${'x'.repeat(6000)} ${LONG_LINE_WORD}` : '';
    chunk.push(`line ${k} of a long generated text for the native engine${mark}${tail}\n`);
    if (chunk.length === 10000) {
      if (!out.write(chunk.join(''))) await once(out, 'drain');
      chunk.length = 0;
    }
  }
  out.end(chunk.join(''));
  await once(out, 'finish');
}

async function pickBothSides(left: string, right: string): Promise<void> {
  await clickSideButton('left');
  await chooseFile('左の大容量テキストを選択', left);
  await waitForText(app.session, '.input-slot[data-side="left"] .file-card-note', '端末内');
  await clickSideButton('right');
  await chooseFile('右の大容量テキストを選択', right);
  await waitForText(app.session, '.input-slot[data-side="right"] .file-card-note', '端末内');
}

async function clickSideButton(side: 'left' | 'right'): Promise<void> {
  await app.session.execute(
    `const slot = document.querySelector('.input-slot[data-side="' + arguments[0] + '"]');
     [...slot.querySelectorAll('button')].find((b) => b.textContent.includes('大容量テキスト')).click();`,
    [side],
  );
}

const bodyText = () => app.session.execute<string>('return document.body.innerText');

let big: { left: string; right: string };

beforeAll(async () => {
  // Large enough that the job is seen running and can be cancelled.
  big = { left: join(app.home, 'big-left.log'), right: join(app.home, 'big-right.log') };
  await writeLines(big.left, 2_500_000, false);
  await writeLines(big.right, 2_500_000, true);
}, 120_000);

const bigRowsShown = () =>
  app.session.execute<boolean>(
    'return !!document.querySelector("[role=tabpanel]:not([hidden]) .native-scroller .kv-diff-row--modified")',
  );

/** The big pair's rows on screen: left by an earlier test, or compared here. */
async function bigResult(): Promise<void> {
  if (await bigRowsShown()) return;
  await freshIntake(app.session);
  await pickBothSides(big.left, big.right);
  await clickButton(app.session, '比較する');
  await app.session.waitFor(bigRowsShown, 120_000);
}

describe('large texts in the window', () => {
  it('shows the moving progress, cancels, and then compares to rows on screen', async () => {
    await freshIntake(app.session);
    await pickBothSides(big.left, big.right);
    await app.screenshot('large-intake.png');
    await clickButton(app.session, '比較する');
    await app.session.waitFor(async () => /Vantorで比較(中|待機中)…/.test(await bodyText()));
    const percents = new Set<string>();
    await app.session.waitFor(async () => {
      const value = await app.session.execute<string | null>(
        `return document.querySelector('.native-progress-bar')?.getAttribute('value') ?? null`,
      );
      if (value !== null) percents.add(value);
      return percents.size >= 2;
    });
    await app.screenshot('large-progress.png');
    await clickButton(app.session, 'キャンセル');
    await waitForText(app.session, '.native-progress-title', '比較をキャンセルしました');

    await clickButton(app.session, 'もう一度比較する');
    await app.session.waitFor(
      () =>
        app.session.execute<boolean>(
          'return !!document.querySelector(".native-scroller .kv-diff-row--modified")',
        ),
      120_000,
    );
    expect(await bodyText()).toContain('~25,000');
    await app.screenshot('large-rows.png');

    // Alt+↓ jumps to the first change; the last change is reached through the map's end.
    await app.session.execute(
      `document.querySelector('.native-scroller').focus();
       window.dispatchEvent(new KeyboardEvent('keydown', { code: 'ArrowDown', key: 'ArrowDown', altKey: true, bubbles: true }));`,
    );
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        'return !!document.querySelector(".kv-diff-row.is-active-hunk")',
      ),
    );
  }, 240_000);

  it('searches the whole result in the engine', async () => {
    await bigResult();
    await app.session.execute(
      `window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true, bubbles: true }));`,
    );
    await app.session.waitFor(() =>
      app.session.execute<boolean>('return !!document.querySelector(".kv-diff-search-field")'),
    );
    await app.session.execute(
      `const field = document.querySelector('.kv-diff-search-field');
       const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
       set.call(field, 'line 2499907 of');
       field.dispatchEvent(new Event('input', { bubbles: true }));
       field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`,
    );
    await waitForText(app.session, '.kv-diff-search-counter', '2499908 行目');
    await app.session.waitFor(() =>
      app.session.execute<boolean>('return !!document.querySelector("mark.kv-hit--active")'),
    );
    await app.screenshot('large-search.png');
  }, 240_000);

  it('gives the engine back the session when the tab is closed', async () => {
    await bigResult();
    const sessionId = await app.session.execute<string>(
      `return document.querySelector('[data-native-session]').dataset.nativeSession`,
    );
    expect(sessionId).toMatch(/^session-/);
    expect(
      (await app.session.invoke('native_get_comparison_summary', { sessionId })).ok,
    ).toBeTruthy();
    // A second tab, so that closing this one removes it instead of replacing it.
    await app.session.click('button[aria-label="新しい比較を開く"]');
    await app.session.execute(
      `[...document.querySelectorAll('button[aria-label$="を閉じる"]')][0].click()`,
    );
    await app.session.waitFor(async () => {
      const answer = await app.session.invoke('native_get_comparison_summary', { sessionId });
      return answer.error === '比較セッションは期限切れです。もう一度比較してください';
    });
  }, 240_000);

  it('fails with its message when a file changed after it was picked', async () => {
    const left = join(app.home, 'edited-left.txt');
    const right = join(app.home, 'edited-right.txt');
    await writeLines(left, 1000, false);
    await writeLines(right, 1000, true);
    await freshIntake(app.session);
    await pickBothSides(left, right);
    appendFileSync(left, 'one more line\n');
    await clickButton(app.session, '比較する');
    await waitForText(app.session, '.worker-failure', 'ネイティブ比較に失敗しました');
    expect(await bodyText()).toContain(
      'edited-left.txt は選択後に変更されました。選び直してください',
    );
    await app.screenshot('large-edited.png');
  }, 120_000);

  it('wraps lines, shows a hit at the end of a long line, and lists the changes', async () => {
    await bigResult();
    // The result opens at its first change, on line 8.
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `return document.querySelector('.native-scroller .kv-diff-row.is-active-hunk')?.dataset.row === '7';`,
      ),
    );
    const search = async (query: string) => {
      await app.session.execute(
        `if (!document.querySelector('.kv-diff-search-field'))
           window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true, bubbles: true }));`,
      );
      await app.session.waitFor(() =>
        app.session.execute<boolean>('return !!document.querySelector(".kv-diff-search-field")'),
      );
      await app.session.execute(
        `const field = document.querySelector('.kv-diff-search-field');
         const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
         set.call(field, arguments[0]);
         field.dispatchEvent(new Event('input', { bubbles: true }));
         field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`,
        [query],
      );
    };
    // The hit is inside its pane's visible part, right of the sticky gutter.
    const hitVisible = () =>
      app.session.execute<boolean>(
        `const hit = document.querySelector('.native-scroller mark.kv-hit--active');
         if (!hit) return false;
         const pane = hit.closest('.kv-diff-pane').getBoundingClientRect();
         const r = hit.getBoundingClientRect();
         const gutter = hit.closest('.kv-diff-row').querySelector('.kv-diff-marker').getBoundingClientRect();
         return r.width > 0 && r.left >= gutter.right - 1 && r.right <= pane.right + 1 &&
           r.top >= pane.top - 1 && r.bottom <= pane.bottom + 1;`,
      );

    await search(LONG_LINE_WORD);
    await waitForText(app.session, '.kv-diff-search-counter', `${LONG_LINE + 1} 行目`);
    await app.session.waitFor(hitVisible);
    // The gutter holds its line numbers whole.
    expect(
      await app.session.execute<boolean>(
        `const cell = [...document.querySelectorAll('.native-scroller .kv-diff-gutter[data-line]')].at(-1);
         return cell.scrollWidth <= cell.clientWidth && cell.textContent.length === 6;`,
      ),
    ).toBe(true);
    await app.screenshot('large-long-hit.png');

    await app.session.execute(
      `[...document.querySelectorAll('.kv-diff-option')].find((l) => l.textContent.includes('折り返して表示')).querySelector('input').click();`,
    );
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        'return !!document.querySelector(".native-diff-view.is-wrapped")',
      ),
    );
    await search(LONG_LINE_WORD);
    await app.session.waitFor(
      async () =>
        (await app.session.execute<boolean>(
          `const row = document.querySelector('.native-scroller .kv-diff-pane--left .kv-diff-row[data-row="${LONG_LINE}"]');
         return !!row && row.getBoundingClientRect().height > 200;`,
        )) && hitVisible(),
    );
    expect(
      await app.session.execute<number>(
        `return Number(document.querySelector('.native-scroller').dataset.heldRows)`,
      ),
    ).toBeLessThanOrEqual(2000);
    await app.screenshot('large-wrapped-hit.png');

    await app.session.click('button[aria-label="変更一覧を画面に表示"]');
    await waitForText(app.session, '.kv-screen-changes-note', '25,000 件の変更');
    await app.session.execute(
      `document.querySelector('.kv-screen-change[data-change="2"]').click();`,
    );
    // The third change is on line 208 (from 1), its row 207.
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `return document.querySelector('.native-scroller .is-active-hunk')?.dataset.row === '207' &&
           document.querySelector('.kv-screen-change[data-change="2"]').getAttribute('aria-current') === 'true';`,
      ),
    );
    await app.screenshot('large-change-list.png');
  }, 240_000);

  it("says where a step went in the window's live region, as the text view does", async () => {
    const left = join(app.home, 'steps-left.txt');
    const right = join(app.home, 'steps-right.txt');
    // Ten changes: lines 8, 108, … 908.
    await writeLines(left, 1000, false);
    await writeLines(right, 1000, true);
    await freshIntake(app.session);
    await pickBothSides(left, right);
    await clickButton(app.session, '比較する');
    await app.session.waitFor(bigRowsShown, 60_000);
    const region = '[role="status"][data-count]';
    await waitForText(app.session, region, '比較が完了しました: 10 差分');
    await app.session.execute('document.activeElement?.blur()');
    await app.session.chord(Keys.alt, Keys.down);
    await waitForText(app.session, region, '2 / 10 差分');
    await app.session.chord(Keys.alt, Keys.down);
    await waitForText(app.session, region, '3 / 10 差分');
    await app.session.chord(Keys.alt, Keys.up);
    await waitForText(app.session, region, '2 / 10 差分');
    // The change stepped to is the one on screen: the second, on line 108 (row 107).
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `return document.querySelector('.native-scroller .kv-diff-row.is-active-hunk')?.dataset.row === '107';`,
      ),
    );
  }, 120_000);

  it('brings a tab of large texts back after a restart, or says which file is gone', async () => {
    /** True once the open-tabs database keeps a tab whose right file is this large text to reopen. */
    const nativeTabStored = (name: string) => () =>
      app.session.executeAsync<boolean>(
        `const done = arguments[arguments.length - 1];
         const name = arguments[0];
         const open = indexedDB.open('kelvorin.openTabs');
         open.onerror = () => done(false);
         open.onsuccess = () => {
           const db = open.result;
           if (!db.objectStoreNames.contains('tabRecords')) { db.close(); done(false); return; }
           const all = db.transaction('tabRecords', 'readonly').objectStore('tabRecords').getAll();
           all.onsuccess = () => {
             db.close();
             done(all.result.some((t) => t.rightFile?.nativeRestore?.filename === name));
           };
           all.onerror = () => { db.close(); done(false); };
         };`,
        [name],
      );
    const notices = () =>
      app.session.execute<string>(
        `return document.querySelector('[data-notices]')?.innerText ?? ''`,
      );

    await bigResult();
    await app.session.waitFor(nativeTabStored('big-right.log'));
    await app.restart();
    await app.session.waitFor(async () =>
      (await notices()).includes('大容量テキストのファイルを開き直しました'),
    );
    expect(await notices()).toContain(big.left);
    expect(await notices()).toContain(big.right);
    await app.session.waitFor(bigRowsShown, 120_000);
    expect(await bodyText()).toContain('~25,000');
    await app.screenshot('large-restored.png');

    // A file removed while the program was closed: its tab waits at its inputs, and says so.
    const left = join(app.home, 'kept-left.txt');
    const right = join(app.home, 'removed-right.txt');
    await writeLines(left, 1000, false);
    await writeLines(right, 1000, true);
    await app.session.click('button[aria-label="新しい比較を開く"]');
    await pickBothSides(left, right);
    await clickButton(app.session, '比較する');
    await app.session.waitFor(bigRowsShown, 60_000);
    await app.session.waitFor(nativeTabStored('removed-right.txt'));
    rmSync(right);
    await app.restart();
    await app.session.waitFor(async () =>
      (await notices()).includes(`ファイルが見つからないため復元できませんでした: ${right}`),
    );
    await app.screenshot('large-not-restored.png');
  }, 300_000);
});
