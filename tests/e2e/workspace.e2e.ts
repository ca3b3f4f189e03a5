import { describe, expect, it } from 'vitest';
import { Keys, runProgramForFile } from './webdriver';
import { dropFiles, freshIntake, paste, textOf, typeLines, waitForText } from './workspacePage';

const app = runProgramForFile();

describe('the workspace in the program window', () => {
  it('compares two typed texts and brings the comparison back after a restart', async () => {
    await freshIntake(app.session);
    await typeLines(app.session, '.input-slot[data-side="left"] textarea', [
      'りんご',
      'みかん',
      'ぶどう',
    ]);
    await typeLines(app.session, '.input-slot[data-side="right"] textarea', [
      'りんご',
      'バナナ',
      'ぶどう',
    ]);
    expect(
      await app.session.execute<string>('return document.querySelector(".input-slot-text").value'),
    ).toBe('りんご\nみかん\nぶどう\n');
    await waitForText(app.session, '.intake-status', '比較できます');
    await app.session.click('.intake-footer .primary-button');
    await app.session.waitFor(() =>
      app.session.execute<boolean>('return !!document.querySelector(".kv-diff-row--modified")'),
    );
    await waitForText(app.session, '.back-control', '編集に戻る');
    await app.screenshot('compared.png');
    expect(await textOf(app.session, '.results-context')).toBe('変更前.txt ↔ 変更後.txt');

    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `const raw = localStorage.getItem('kelvorin.session.v1');
         return !!raw && JSON.parse(raw).rightContent.includes('バナナ');`,
      ),
    );
    await app.restart();

    await app.session.waitFor(() =>
      app.session.execute<boolean>('return !!document.querySelector(".kv-diff-row--modified")'),
    );
    const restored = await app.session.execute<{ tab: string; rows: string }>(
      `return { tab: document.querySelector('[role="tab"]').textContent,
                rows: document.querySelector('.kv-diff-view').textContent };`,
    );
    // Pasted texts are named by their first lines, here the same on both sides.
    expect(restored.tab).toBe('りんご');
    expect(restored.rows).toContain('バナナ');
    await app.screenshot('restored.png');
  });

  it('reads dropped Shift_JIS and EUC-JP files with their encodings', async () => {
    await freshIntake(app.session);
    // 日本語 in Shift_JIS and 日本人 in EUC-JP, each followed by a line feed.
    await dropFiles(app.session, 0, [
      { name: 'sjis.txt', bytes: [0x93, 0xfa, 0x96, 0x7b, 0x8c, 0xea, 0x0a] },
    ]);
    await dropFiles(app.session, 1, [
      { name: 'euc.txt', bytes: [0xc6, 0xfc, 0xcb, 0xdc, 0xbf, 0xcd, 0x0a] },
    ]);
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        'return document.querySelectorAll(".encoding-badge").length === 2',
      ),
    );
    const read = await app.session.execute<{ texts: string[]; badges: string[] }>(
      `return { texts: [...document.querySelectorAll('.input-slot-text')].map((t) => t.value),
                badges: [...document.querySelectorAll('.encoding-badge')].map((b) => b.textContent) };`,
    );
    expect(read.texts).toEqual(['日本語\n', '日本人\n']);
    expect(read.badges).toEqual(['Shift_JIS?', 'EUC-JP?']);
    await app.screenshot('encodings.png');
  });

  it('compares two 600,000-character texts in the worker without a live preview', async () => {
    await freshIntake(app.session);
    // 6593 lines of 91 characters and one last line of 37: 600,000 characters a side.
    const body = ('あいうえおかきくけこ'.repeat(9) + '\n').repeat(6593);
    await paste(app.session, 'left', body + 'x'.repeat(36) + '\n');
    await paste(app.session, 'right', body + 'y'.repeat(36) + '\n');
    await waitForText(app.session, '.live-preview', '1,200,000 文字は「比較する」で比較します');
    await app.session.click('.intake-footer .primary-button');
    // The changed row is the last one, out of view: the counter tells that it was found.
    await app.session.waitFor(
      () =>
        app.session.execute<boolean>(
          `return !!document.querySelector('.worker-failure') ||
             (document.querySelector('.results .kv-diff-counter')?.textContent ?? '').includes('1 / 1');`,
        ),
      50000,
    );
    expect(await textOf(app.session, '.worker-failure')).toBeNull();
    await app.screenshot('large.png');
  });

  it('swaps the sides with Alt+S also after a click on 入れ替え', async () => {
    await freshIntake(app.session);
    await paste(app.session, 'left', 'ひだり\n');
    // A real click, so that focus goes where the user's would: off the text areas.
    await app.session.clickXPath('//button[contains(normalize-space(), "入れ替え")]');
    const texts = () =>
      app.session.execute<string[]>(
        `return [...document.querySelectorAll('.input-slot-text')].map((t) => t.value)`,
      );
    await app.session.waitFor(async () => (await texts())[1] === 'ひだり\n');
    await app.session.chord(Keys.alt, 's');
    await app.session.waitFor(async () => (await texts())[0] === 'ひだり\n');
  });

  it('refuses three dropped files', async () => {
    await freshIntake(app.session);
    await dropFiles(app.session, 0, [
      { name: 'a.txt', bytes: [0x61] },
      { name: 'b.txt', bytes: [0x62] },
      { name: 'c.txt', bytes: [0x63] },
    ]);
    await waitForText(app.session, '[data-notices]', 'ファイルは2つまで選んでください');
  });
});
