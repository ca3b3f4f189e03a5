import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { storedTabs } from './storedWork';
import { runProgramForFile } from './webdriver';
import { clickButton, compareTexts, dropFiles, waitForText } from './workspacePage';

const app = runProgramForFile();
const s = () => app.session;

const toasts = () =>
  s().execute<string>(
    'return [...document.querySelectorAll("[data-notice]")].map((t) => t.textContent).join(" | ")',
  );
const waitFor = (script: string, args: unknown[] = []) =>
  s().waitFor(() => s().execute<boolean>(script, args));
const ACTIVE = '[role=tabpanel]:not([hidden])';
const diffRowsShown = () =>
  waitFor(
    `return !!document.querySelector("${ACTIVE} .kv-diff-row--modified, ${ACTIVE} .kv-diff-row--added")`,
  );

/** A fresh start: no stored comparison, tab, record or library entry. */
async function forgetEverything(): Promise<void> {
  await s().execute(
    `localStorage.clear(); for (const k of kelvorinStorage.keys()) kelvorinStorage.removeItem(k); return kelvorinStorage.flush();`,
  );
  await s().executeAsync(
    `const done = arguments[arguments.length - 1];
     const r = indexedDB.deleteDatabase('kelvorin.openTabs'); r.onsuccess = r.onerror = r.onblocked = () => done(true);`,
  );
}

const utf8 = (text: string) => [...new TextEncoder().encode(text)];

const LEFT = 'alpha\nbeta\ngamma\ndelta\n';

/**
 * Waits until the open tabs' database holds `count` tabs, one of them with `left` as its left
 * text, and `active` as the active one when given.
 */
async function storedTabsHold(count: number, left: string, active?: number): Promise<void> {
  await s().waitFor(async () => {
    const stored = await storedTabs(s());
    return (
      !!stored &&
      stored.lefts.length === count &&
      stored.lefts.includes(left) &&
      (active === undefined || stored.active === active)
    );
  });
}
const RIGHT = 'alpha\nBETA\ngamma\ndelta\nepsilon\n';

/** The side panel and the list of changes, each shown unless it already is. */
async function showPanels(): Promise<void> {
  const pressed = (label: string) =>
    s().execute<boolean>(
      `return [...document.querySelectorAll('.panel-toggles button')].find((b) => b.textContent.includes(arguments[0]))?.getAttribute('aria-pressed') === 'true'`,
      [label],
    );
  if (!(await pressed('変更一覧'))) await clickButton(s(), '変更一覧');
  if (!(await pressed('パネル'))) await clickButton(s(), 'パネル');
}

/** A new tab comparing two one-line texts. */
async function compareInNewTab(left: string, right: string): Promise<void> {
  await s().execute('document.querySelector(".tab-add").click()');
  await s().execute(
    `const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
     for (const [side, text] of [['left', arguments[0]], ['right', arguments[1]]]) {
       const field = document.querySelector('${ACTIVE} .input-slot[data-side="' + side + '"] textarea');
       set.call(field, text);
       field.dispatchEvent(new Event('input', { bubbles: true }));
     }`,
    [left, right],
  );
  await waitForText(s(), `${ACTIVE} .intake-status`, '比較できます');
  await s().execute(`document.querySelector('${ACTIVE} .intake-footer .primary-button').click()`);
  await diffRowsShown();
}

describe('what the workspace remembers, in the program window', () => {
  it('shows the side panel and the list of changes, and marks a change reviewed', async () => {
    await waitFor('return document.querySelectorAll(".input-slot").length === 2');
    await compareTexts(s(), LEFT, RIGHT);
    await diffRowsShown();
    await showPanels();
    await waitFor(
      'return document.querySelectorAll(".change-list .change-item:not(.group)").length === 2',
    );
    await s().click('.inspector-tab#inspector-tab-review');
    await s().click('.change-list .change-item:not(.group)');
    await waitFor('return !!document.querySelector(".review-selected select")');
    await s().execute(
      `const sel = document.querySelector('.review-selected select');
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(sel, 'reviewed');
       sel.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await waitForText(s(), '.change-list', '確認済み');
    expect(
      await s().execute<string>('return kelvorinStorage.getItem("kelvorin.inspector.tab.v1")'),
    ).toBe('review');
    const keys = await s().execute<string[]>(
      'return kelvorinStorage.keys().filter((k) => k.startsWith("kelvorin.reviews.v1."))',
    );
    expect(keys).toHaveLength(1);
    expect(keys[0]).toMatch(/^kelvorin\.reviews\.v1\.[0-9a-f]{64}$/u);
    await app.screenshot('side-panel.png');
  });

  it('builds a share link whose QR code a real reader decodes, and the link opens in a pristine first tab', async () => {
    await waitFor('return document.querySelectorAll(".input-slot").length === 2');
    await compareTexts(s(), LEFT, RIGHT);
    await diffRowsShown();
    await showPanels();
    await s().click('#inspector-tab-share');
    await waitFor('return !!document.querySelector(".share-qr canvas")');
    const link = await s().execute<string>('return document.querySelector(".share-link").value');
    expect(link).toMatch(/#d=[A-Za-z0-9_-]+$/u);
    const rect = await s().execute<{ x: number; y: number; w: number; h: number }>(
      'const r = document.querySelector(".share-qr canvas").getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height };',
    );
    await app.screenshot('share-tab.png');
    const shot = join(app.home, 'share-tab.png');
    const crop = join(app.home, 'share-qr.png');
    execFileSync('/usr/bin/python3', [
      '-c',
      'import sys\nfrom PIL import Image\nx,y,w,h=map(float,sys.argv[3:7])\nm=24\nImage.open(sys.argv[1]).crop((int(x)-m,int(y)-m,int(x+w)+m,int(y+h)+m)).resize((int(w)*3+6*m,int(h)*3+6*m),Image.NEAREST).save(sys.argv[2])',
      shot,
      crop,
      String(rect.x),
      String(rect.y),
      String(rect.w),
      String(rect.h),
    ]);
    const decoded = execFileSync('zbarimg', ['--raw', '-q', crop]).toString('utf8').trim();
    expect(decoded).toBe(link);

    // After a restart with nothing stored, the link opens in the first tab, replacing it.
    await forgetEverything();
    await app.restart();
    await waitFor('return document.querySelectorAll(".input-slot").length === 2');
    await s().execute('location.hash = arguments[0]; location.reload();', [new URL(link).hash]);
    await waitForText(s(), '[data-notices]', '共有URLから差分を読み込みました');
    await diffRowsShown();
    expect(
      await s().execute<number>(
        'return document.querySelectorAll("[role=tab][id^=comparison-session-tab-]").length',
      ),
    ).toBe(1);
    expect(await s().execute<string>('return location.hash')).toBe('');
  });

  it('opens a link built by Python, and nothing for an over-long one', async () => {
    const value = execFileSync('/usr/bin/python3', [
      '-c',
      'import json,zlib,base64\nc=zlib.compressobj(9,zlib.DEFLATED,-15)\nd=c.compress(json.dumps({"leftFilename":"py-left.txt","rightFilename":"py-right.txt","leftContent":"one\\ntwo\\n","rightContent":"one\\nzwei\\n"}).encode())+c.flush()\nprint(base64.urlsafe_b64encode(d).decode().rstrip("="),end="")',
    ]).toString('utf8');
    await s().execute('location.hash = "d=" + arguments[0]; location.reload();', [value]);
    await waitForText(s(), `${ACTIVE} .results-context`, 'py-left.txt ↔ py-right.txt');
    await diffRowsShown();
    const tabsBefore = await s().execute<number>(
      'return document.querySelectorAll("[id^=comparison-session-tab-]").length',
    );
    // The open tabs are written a moment after the last change: the link's tab is stored.
    await storedTabsHold(tabsBefore, 'one\ntwo\n');
    await s().execute('location.hash = "d=" + "A".repeat(60001); location.reload();');
    await waitFor('return !!document.querySelector(".results-context, .input-slot")');
    await waitFor(
      'return location.hash === "#d=" + "A".repeat(60001) || location.hash.length > 60000',
    );
    // The stored tabs come back, and the over-long link adds none.
    await waitFor(
      'return document.querySelectorAll("[id^=comparison-session-tab-]").length === arguments[0]',
      [tabsBefore],
    );
    await new Promise((r) => setTimeout(r, 500));
    expect(
      await s().execute<number>(
        'return document.querySelectorAll("[id^=comparison-session-tab-]").length',
      ),
    ).toBe(tabsBefore);
  });

  it('saves the comparison to the library and loads it back after a restart', async () => {
    await waitFor('return document.querySelectorAll(".input-slot").length === 2');
    await compareTexts(s(), LEFT, RIGHT);
    await diffRowsShown();
    await clickButton(s(), 'ライブラリ');
    await waitFor('return !!document.querySelector(".library-drawer")');
    await s().sendKeys('.library-save input', '確認用の比較');
    // The library's own button: the diff's edit bar has save buttons of its own.
    await s().click('.library-save button[type=submit]');
    await waitForText(s(), '[data-notices]', '保存しました: 確認用の比較');
    await waitForText(s(), '.library-drawer', 'たった今');
    await app.screenshot('library-drawer.png');
    await app.restart();
    await waitFor('return !!document.querySelector(".library-button")');
    await clickButton(s(), 'ライブラリ');
    await waitForText(s(), '.library-drawer', '確認用の比較');
    await clickButton(s(), '読み込み');
    await waitForText(s(), '[data-notices]', '確認用の比較 を読み込みました');
    await diffRowsShown();
  });

  it('remembers a picked file pair and reopens it, checking a file of another size with the user', async () => {
    await forgetEverything();
    await app.restart();
    await waitFor('return document.querySelectorAll(".input-slot").length === 2');
    await dropFiles(s(), 0, [
      { name: 'before.txt', bytes: utf8('one\ntwo\n') },
      { name: 'after.txt', bytes: utf8('one\nthree\n') },
    ]);
    await waitForText(s(), '.intake-status', '比較できます');
    await clickButton(s(), '比較する');
    await diffRowsShown();
    await waitFor('return !!kelvorinStorage.getItem("kelvorin.recentComparisons.v1")');
    const firstId = await s().execute<string>(
      'return JSON.parse(kelvorinStorage.getItem("kelvorin.recentComparisons.v1")).records[0].id',
    );
    await clickButton(s(), 'ライブラリ');
    await clickButton(s(), 'ファイルを選び直す');
    await waitForText(s(), '.recovery-banner', 'ファイルを選び直してください');
    await dropFiles(s(), 0, [{ name: 'before.txt', bytes: utf8('one\ntwo\nmore\n') }]);
    await waitForText(s(), '.confirm-dialog', 'ファイルサイズが一致しません');
    await s().click('.confirm-dialog .primary-button');
    await waitForText(s(), '.recovery-banner', '選択済み');
    // Files made in the page carry the time they were made: the recorded time differs too.
    await dropFiles(s(), 1, [{ name: 'after.txt', bytes: utf8('one\nthree\n') }]);
    await waitForText(s(), '.confirm-dialog', '更新日時が一致しません');
    await s().click('.confirm-dialog .primary-button');
    await diffRowsShown();
    const records = await s().execute<{ id: string; left: { sizeBytes: number } }[]>(
      'return JSON.parse(kelvorinStorage.getItem("kelvorin.recentComparisons.v1")).records',
    );
    expect(records).toHaveLength(1);
    expect(records[0]).toMatchObject({ id: firstId, left: { sizeBytes: 13 } });
  });

  it('brings every open tab back in order with the active one active', async () => {
    await waitFor('return document.querySelectorAll(".input-slot").length === 2');
    await compareTexts(s(), LEFT, RIGHT);
    await diffRowsShown();
    await compareInNewTab('second\n', 'second!\n');
    await compareInNewTab('third\n', 'third!\n');
    await s().click('[role=tab][id^=comparison-session-tab-]');
    const labels = () =>
      s().execute<{ labels: string[]; active: string }>(
        `const tabs = [...document.querySelectorAll('[role=tab][id^=comparison-session-tab-]')];
         return { labels: tabs.map((t) => t.textContent), active: tabs.find((t) => t.getAttribute('aria-selected') === 'true')?.textContent ?? '' };`,
      );
    const before = await labels();
    await storedTabsHold(before.labels.length, 'third\n', before.labels.indexOf(before.active));
    await app.restart();
    expect(before.labels.length).toBeGreaterThanOrEqual(3);
    await waitFor(
      'return document.querySelectorAll("[role=tab][id^=comparison-session-tab-]").length === arguments[0]',
      [before.labels.length],
    );
    expect(await labels()).toEqual(before);
    expect(await toasts()).not.toContain('復元できませんでした');
  });
});
