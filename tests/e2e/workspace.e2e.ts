import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Driver, type Session } from './webdriver';
import { dropFiles, paste, textOf, typeLines, waitForText } from './workspacePage';

let driver: Driver;
let session: Session;

async function screenshot(name: string): Promise<void> {
  writeFileSync(join(driver.home, name), await session.screenshot());
}

beforeAll(async () => {
  driver = await Driver.start();
  session = await driver.open();
});

afterAll(async () => {
  await session?.close().catch(() => undefined);
  await driver?.stop();
});

describe('the workspace in the program window', () => {
  it('compares two typed texts and brings the comparison back after a restart', async () => {
    await session.waitFor(() =>
      session.execute<boolean>('return document.querySelectorAll(".input-slot-text").length === 2'),
    );
    await typeLines(session, '.input-slot[data-side="left"] textarea', [
      'りんご',
      'みかん',
      'ぶどう',
    ]);
    await typeLines(session, '.input-slot[data-side="right"] textarea', [
      'りんご',
      'バナナ',
      'ぶどう',
    ]);
    expect(
      await session.execute<string>('return document.querySelector(".input-slot-text").value'),
    ).toBe('りんご\nみかん\nぶどう\n');
    await waitForText(session, '.intake-status', '比較できます');
    await session.click('.intake-footer .primary-button');
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".kv-diff-row--modified")'),
    );
    await waitForText(session, '.back-control', '編集に戻る');
    await screenshot('compared.png');
    expect(await textOf(session, '.results-context')).toBe('変更前.txt ↔ 変更後.txt');

    await session.waitFor(() =>
      session.execute<boolean>(
        `const raw = localStorage.getItem('kelvorin.session.v1');
         return !!raw && JSON.parse(raw).rightContent.includes('バナナ');`,
      ),
    );
    await session.close();
    session = await driver.open();

    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".kv-diff-row--modified")'),
    );
    const restored = await session.execute<{ tab: string; rows: string }>(
      `return { tab: document.querySelector('[role="tab"]').textContent,
                rows: document.querySelector('.kv-diff-view').textContent };`,
    );
    expect(restored.tab).toBe('変更前.txt ↔ 変更後.txt');
    expect(restored.rows).toContain('バナナ');
    await screenshot('restored.png');
  });

  it('reads dropped Shift_JIS and EUC-JP files with their encodings', async () => {
    await session.click('.back-control');
    await session.click('.intake-toolbar .ghost-button:last-child');
    // 日本語 in Shift_JIS and 日本人 in EUC-JP, each followed by a line feed.
    await dropFiles(session, 0, [
      { name: 'sjis.txt', bytes: [0x93, 0xfa, 0x96, 0x7b, 0x8c, 0xea, 0x0a] },
    ]);
    await dropFiles(session, 1, [
      { name: 'euc.txt', bytes: [0xc6, 0xfc, 0xcb, 0xdc, 0xbf, 0xcd, 0x0a] },
    ]);
    await session.waitFor(() =>
      session.execute<boolean>('return document.querySelectorAll(".encoding-badge").length === 2'),
    );
    const read = await session.execute<{ texts: string[]; badges: string[] }>(
      `return { texts: [...document.querySelectorAll('.input-slot-text')].map((t) => t.value),
                badges: [...document.querySelectorAll('.encoding-badge')].map((b) => b.textContent) };`,
    );
    expect(read.texts).toEqual(['日本語\n', '日本人\n']);
    expect(read.badges).toEqual(['Shift_JIS?', 'EUC-JP?']);
    await screenshot('encodings.png');
  });

  it('compares two 600,000-character texts in the worker without a live preview', async () => {
    await session.click('.intake-toolbar .ghost-button:last-child');
    // 6593 lines of 91 characters and one last line of 37: 600,000 characters a side.
    const body = ('あいうえおかきくけこ'.repeat(9) + '\n').repeat(6593);
    await paste(session, 'left', body + 'x'.repeat(36) + '\n');
    await paste(session, 'right', body + 'y'.repeat(36) + '\n');
    await waitForText(session, '.live-preview', '1,200,000 文字は「比較する」で比較します');
    await session.click('.intake-footer .primary-button');
    // The changed row is the last one, out of view: the counter tells that it was found.
    await session.waitFor(
      () =>
        session.execute<boolean>(
          `return !!document.querySelector('.worker-failure') ||
             (document.querySelector('.results .kv-diff-counter')?.textContent ?? '').includes('1 / 1');`,
        ),
      50000,
    );
    expect(await textOf(session, '.worker-failure')).toBeNull();
    await screenshot('large.png');
    // A notice may cover the header by now; the control is pressed from the page.
    await session.execute('document.querySelector(".back-control").click()');
  });

  it('refuses three dropped files', async () => {
    await dropFiles(session, 0, [
      { name: 'a.txt', bytes: [0x61] },
      { name: 'b.txt', bytes: [0x62] },
      { name: 'c.txt', bytes: [0x63] },
    ]);
    await waitForText(session, '[data-sonner-toaster]', 'ファイルは2つまで選んでください');
  });
});
