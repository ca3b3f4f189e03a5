import { describe, expect, it } from 'vitest';
import { killProgram } from './programProcesses';
import { libraryRecord, openWith } from './storedWork';
import { PROGRAM, runProgramForFile } from './webdriver';
import { clickButton, freshIntake, waitForText } from './workspacePage';

const app = runProgramForFile();
const SLOT = 'kelvorin.session.v1';

const toasts = () =>
  app.session.execute<string>(
    'return [...document.querySelectorAll("[data-notice]")].map((t) => t.textContent).join(" | ")',
  );

describe('stored data in the program window', () => {
  it('reads a 25 MB text file at once, drops the slot record, and says nothing while the open tabs keep it', async () => {
    await app.session.waitFor(() =>
      app.session.execute<boolean>('return document.querySelectorAll(".input-slot").length === 2'),
    );
    await clickButton(app.session, 'サンプルで試す');
    await app.session.waitFor(() =>
      app.session.execute<boolean>(`return !!localStorage.getItem('${SLOT}')`),
    );
    await app.session.execute(
      `const line = 'if (value >= 201402) return compute(alpha, beta); // 行の説明\\n';
       const bytes = new TextEncoder().encode(line.repeat(Math.ceil(arguments[0] / 60)));
       const transfer = new DataTransfer();
       transfer.items.add(new File([bytes.subarray(0, arguments[0])], 'big.txt'));
       document.querySelectorAll('.input-slot')[0].dispatchEvent(
         new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));`,
      [25 * 1024 * 1024],
    );
    await app.session.click('.confirm-dialog .primary-button');
    await waitForText(
      app.session,
      '.input-slot[data-side="left"]',
      '長いテキストは先頭だけを表示しています',
    );
    // The sample's record is gone: a restart must not bring back a pair the user no longer has.
    await app.session.waitFor(
      async () =>
        (await app.session.execute<string | null>(`return localStorage.getItem('${SLOT}')`)) ===
        null,
    );
    // Too large for the slot, but the open tabs keep the tab: no storage warning.
    const shown = await toasts();
    expect(shown).not.toContain('セッションを自動保存できませんでした');
    expect(shown).not.toMatch(/quota|exceeded/i);
    await app.screenshot('large-file.png');
  });

  it('says once that a slot written by a newer version is kept and the comparison will not survive', async () => {
    // An empty intake first, kept as the one open tab, so that nothing else comes back with the slot.
    await freshIntake(app.session);
    await app.session.waitFor(() =>
      app.session.executeAsync<boolean>(
        `const done = arguments[arguments.length - 1];
         const open = indexedDB.open('kelvorin.openTabs');
         open.onsuccess = () => {
           const tx = open.result.transaction('tabRecords', 'readonly');
           const all = tx.objectStore('tabRecords').getAll();
           tx.oncomplete = () => {
             open.result.close();
             done(all.result.length === 1 && all.result[0].leftFile.content === '');
           };
         };
         open.onerror = () => done(false);`,
      ),
    );
    await app.session.execute(
      `localStorage.setItem('${SLOT}', JSON.stringify({ v: 2, leftContent: 'future', rightContent: '' }));`,
    );
    await app.restart();
    await waitForText(app.session, '[data-notices]', '前回のセッションを読み込めませんでした');
    expect(await toasts()).toContain('再起動すると復元されません');
    await clickButton(app.session, 'サンプルで試す');
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `return (localStorage.getItem('${SLOT}') ?? '').includes('営業時間');`,
      ),
    );
    await app.screenshot('protected-slot.png');
  });

  it('saves a 5 MB comparison (2.5 MB a side) to the library, in the database, and loads it back after a restart', async () => {
    const { session } = app;
    await freshIntake(session);
    const size = 2.5 * 1024 * 1024;
    await session.execute(
      `const line = 'if (value >= 201402) return compute(alpha, beta); // 行の説明\\n';
       const text = line.repeat(Math.ceil(arguments[0] / line.length)).slice(0, arguments[0]);
       const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
       for (const [side, t] of [['left', text], ['right', text.replace('alpha', 'ALPHA')]]) {
         const field = document.querySelector('.input-slot[data-side="' + side + '"] textarea');
         set.call(field, t);
         field.dispatchEvent(new Event('input', { bubbles: true }));
       }`,
      [size],
    );
    await clickButton(session, '比較する');
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".kv-diff-counter")'),
    );
    await clickButton(session, 'ライブラリ');
    await session.sendKeys('.library-save input', '大きな比較');
    // The library's own button: the diff's edit bar has save buttons of its own.
    await session.click('.library-save button[type=submit]');
    await waitForText(session, '[data-notices]', '保存しました: 大きな比較');
    const stored = await session.execute<{ inDatabase: number; inLocal: boolean }>(
      `return { inDatabase: (kelvorinStorage.getItem('kelvorin.sessionLibrary.v1') ?? '').length,
                inLocal: localStorage.getItem('kelvorin.sessionLibrary.v1') !== null };`,
    );
    expect(stored.inDatabase).toBeGreaterThan(2 * size);
    expect(stored.inLocal).toBe(false);
    await session.execute('return kelvorinStorage.flush()');
    await app.restart();
    await clickButton(app.session, 'ライブラリ');
    await waitForText(app.session, '.library-drawer', '大きな比較');
    await app.session.execute(
      `[...document.querySelectorAll('.library-drawer button')].find((b) => b.textContent.includes('読み込み')).click();`,
    );
    await waitForText(app.session, '[data-notices]', '大きな比較 を読み込みました');
    // The tab holds both texts whole: the open tabs' record of it says so.
    await app.session.waitFor(async () =>
      (
        await app.session.executeAsync<number[][]>(
          `const done = arguments[arguments.length - 1];
           const open = indexedDB.open('kelvorin.openTabs');
           open.onsuccess = () => {
             const tx = open.result.transaction('tabRecords', 'readonly');
             const all = tx.objectStore('tabRecords').getAll();
             tx.oncomplete = () => {
               open.result.close();
               done(all.result.map((t) => [t.leftFile.content.length, t.rightFile.content.length]));
             };
           };
           open.onerror = () => done([]);`,
        )
      ).some(([l, r]) => l === size && r === size),
    );
    await app.screenshot('large-library-entry.png');
  });

  it('moves the older data of the key-value storage into the database once, removing it only after', async () => {
    const entry = libraryRecord('moved-entry', '移した比較');
    // As an older version left it: everything in the key-value storage, no database.
    await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       localStorage.setItem('kelvorin.sessionLibrary.v1', JSON.stringify([arguments[0]]));
       localStorage.setItem('kelvorin.density.v1', 'compact');
       localStorage.setItem('kelvorin.other.v1', 'not ours');
       const r = indexedDB.deleteDatabase('kelvorin.workspace');
       r.onsuccess = r.onerror = () => done(true);`,
      [entry],
    );
    await app.restart();
    const { session } = app;
    await session.waitFor(() =>
      session.execute<boolean>(
        `return kelvorinStorage.getItem('kelvorin.density.v1') === 'compact'`,
      ),
    );
    expect(
      await session.execute<(string | null)[]>(
        `return ['kelvorin.sessionLibrary.v1', 'kelvorin.density.v1', 'kelvorin.other.v1'].map((k) => localStorage.getItem(k));`,
      ),
    ).toEqual([null, null, 'not ours']);
    expect(await session.execute<string>('return document.documentElement.dataset.density')).toBe(
      'compact',
    );
    await clickButton(session, 'ライブラリ');
    await waitForText(session, '.library-drawer', '移した比較');
    // Once: a key written to the old storage later is not taken again.
    await session.execute(`localStorage.setItem('kelvorin.palette.v1', 'accessible');`);
    await app.restart();
    expect(
      await app.session.execute<(string | null)[]>(
        `return [localStorage.getItem('kelvorin.palette.v1'), kelvorinStorage.getItem('kelvorin.palette.v1')];`,
      ),
    ).toEqual(['accessible', null]);
  });

  it.each([
    ['a malformed escape in the query and fragment', '/index.html?x=%zz#d=%E0%A4'],
    ['the bare root with malformed escapes', '/?q=%zz#%E0'],
  ])('shows the intake after a reload at %s', async (_, address) => {
    const { session } = app;
    await session.execute(
      `window.kelvorinBeforeReload = true;
       history.replaceState(null, '', arguments[0]);
       setTimeout(() => location.reload(), 0);`,
      [address],
    );
    await session.waitFor(() =>
      session.execute<boolean>(
        `return !window.kelvorinBeforeReload && document.readyState === 'complete' && !!document.querySelector('.app-shell .tab-list')`,
      ),
    );
    expect(await session.execute<string>('return document.body.textContent')).not.toContain(
      'An unexpected error occurred.',
    );
    await session.execute(`history.replaceState(null, '', '/index.html');`);
  });

  it('shows the size of each store in the settings and clears one on request', async () => {
    const { session } = app;
    await session.execute(
      `kelvorinStorage.setItem('kelvorin.comments.v1:0000abcd', JSON.stringify({ v: 1, savedAt: 1, comments: {} }));
       kelvorinStorage.setItem('kelvorin.sessionLibrary.v1', JSON.stringify([arguments[0]]));
       window.dispatchEvent(new Event('kelvorin:session-library-changed'));
       return kelvorinStorage.flush();`,
      [libraryRecord('sized', '大きさを見る比較', 'a\n'.repeat(2000))],
    );
    await session.click('button[aria-label="設定"]');
    await waitForText(session, '#settings-storage', '保存データ');
    const rows = () =>
      session.execute<Record<string, string>>(
        `return Object.fromEntries([...document.querySelectorAll('#settings-storage tbody tr')].map((r) => [r.dataset.store, r.textContent]));`,
      );
    const before = await rows();
    expect(
      await session.execute<string[]>(
        `return [...document.querySelectorAll('#settings-storage tbody tr')].map((r) => r.dataset.store);`,
      ),
    ).toEqual(['library', 'recents', 'comments', 'reviews', 'settings']);
    expect(before.library).toMatch(/^保存した比較1 件\d+\.\d KB消去$/u);
    expect(before.comments).toContain('1 件');
    await session.execute(`document.getElementById('settings-storage').scrollIntoView()`);
    await app.screenshot('settings-storage.png');
    await session.click('#settings-storage tr[data-store="library"] button');
    await waitForText(
      session,
      '.confirm-dialog',
      '「保存した比較」をこの端末からすべて消去しますか？',
    );
    await session.click('.confirm-dialog .primary-button');
    await waitForText(session, '[data-notices]', '「保存した比較」を消去しました');
    await session.waitFor(async () => (await rows()).library?.includes('0 件') ?? false);
    expect((await rows()).comments).toContain('1 件');
    expect(
      await session.execute<string | null>(
        `return kelvorinStorage.getItem('kelvorin.sessionLibrary.v1')`,
      ),
    ).toBeNull();
    await clickButton(session, '比較に戻る');
    await clickButton(session, 'ライブラリ');
    await waitForText(session, '.library-drawer', '保存した比較はまだありません。');
  });

  it('protects a library record of another shape in the database, and says so', async () => {
    await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const open = indexedDB.open('kelvorin.workspace');
       open.onsuccess = () => {
         const tx = open.result.transaction('entries', 'readwrite');
         tx.objectStore('entries').put({ written: 'by something else' }, 'kelvorin.sessionLibrary.v1');
         tx.oncomplete = () => { open.result.close(); done(true); };
       };`,
    );
    await app.restart();
    await waitForText(app.session, '[data-notices]', '保存した比較を読み込めませんでした');
    // Untouched: the record is still the object that was there.
    expect(
      await app.session.executeAsync<string>(
        `const done = arguments[arguments.length - 1];
         const open = indexedDB.open('kelvorin.workspace');
         open.onsuccess = () => {
           const tx = open.result.transaction('entries', 'readonly');
           const r = tx.objectStore('entries').get('kelvorin.sessionLibrary.v1');
           tx.oncomplete = () => { open.result.close(); done(JSON.stringify(r.result)); };
         };`,
      ),
    ).toBe('{"written":"by something else"}');
  });

  it('brings back the open tabs as the first version kept them, in one record, and moves them to one record a tab', async () => {
    const { session } = app;
    await freshIntake(session);
    const set = (side: string, text: string) =>
      session.execute(
        `const field = document.querySelector('[role=tabpanel]:not([hidden]) .input-slot[data-side="' + arguments[0] + '"] textarea');
         Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, arguments[1]);
         field.dispatchEvent(new Event('input', { bubbles: true }));`,
        [side, text],
      );
    await set('left', 'old one');
    await session.execute(`document.querySelector('.tab-add').click();`);
    await set('left', 'old two');
    // What this version wrote, put back in the first version's shape: one record of all tabs.
    await session.waitFor(() =>
      session.executeAsync<boolean>(
        `const done = arguments[arguments.length - 1];
         const open = indexedDB.open('kelvorin.openTabs');
         open.onsuccess = () => {
           const tx = open.result.transaction(['window', 'tabRecords'], 'readonly');
           const w = tx.objectStore('window').get('window.v1');
           const all = tx.objectStore('tabRecords').getAll();
           const keys = tx.objectStore('tabRecords').getAllKeys();
           tx.oncomplete = () => {
             open.result.close();
             const byId = new Map(keys.result.map((k, i) => [k, all.result[i]]));
             const tabs = (w.result?.order ?? []).map((id) => byId.get(id));
             if (tabs.map((t) => t?.leftFile.content).join('|') !== 'old one|old two') { done(false); return; }
             window.kelvorinLegacyTabs = { v: 1, savedAt: 1, activeIndex: 0, tabs, skipped: [] };
             done(true);
           };
         };`,
      ),
    );
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const del = indexedDB.deleteDatabase('kelvorin.openTabs');
       del.onsuccess = () => {
         const open = indexedDB.open('kelvorin.openTabs', 1);
         open.onupgradeneeded = () => open.result.createObjectStore('tabs');
         open.onsuccess = () => {
           const tx = open.result.transaction('tabs', 'readwrite');
           tx.objectStore('tabs').put(window.kelvorinLegacyTabs, 'openTabs.v1');
           tx.oncomplete = () => { open.result.close(); done(true); };
         };
       };`,
    );
    // Ended outright, so that the window does not write its tabs again on the way out.
    await killProgram(app.home);
    await session.close().catch(() => undefined);
    const next = await openWith(app.driver, PROGRAM);
    const lefts = () =>
      next.execute<string>(
        `return [...document.querySelectorAll('[role=tabpanel]')].map((p) => p.querySelector('.input-slot[data-side="left"] textarea')?.value).join('|')`,
      );
    await next.waitFor(async () => (await lefts()) === 'old one|old two');
    // Written again as one record a tab, and the old record gone, in the same write.
    await next.waitFor(() =>
      next.executeAsync<boolean>(
        `const done = arguments[arguments.length - 1];
         const open = indexedDB.open('kelvorin.openTabs');
         open.onsuccess = () => {
           const tx = open.result.transaction(['tabs', 'window', 'tabRecords'], 'readonly');
           const legacy = tx.objectStore('tabs').get('openTabs.v1');
           const w = tx.objectStore('window').get('window.v1');
           const count = tx.objectStore('tabRecords').count();
           tx.oncomplete = () => {
             open.result.close();
             done(legacy.result === undefined && w.result?.order.length === 2 && count.result === 2);
           };
         };`,
      ),
    );
    await next.close();
  });
});
