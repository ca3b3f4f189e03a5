import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';
import { clickButton, waitForText } from './workspacePage';

const app = runProgramForFile();
const SLOT = 'kelvorin.session.v1';

const toasts = () =>
  app.session.execute<string>(
    'return [...document.querySelectorAll("[data-notice]")].map((t) => t.textContent).join(" | ")',
  );

describe('stored data in the program window', () => {
  it('reads a 25 MB text file at once and tells once that it is too large to autosave', async () => {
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
    await waitForText(app.session, '[data-notices]', 'セッションを自動保存できませんでした');
    const shown = await toasts();
    expect(shown).toContain('リロードすると比較内容は復元されません。');
    expect(shown).not.toMatch(/quota|exceeded/i);
    // The sample's record is gone too: a restart must not bring back a pair the user no longer has.
    expect(
      await app.session.execute<string | null>(`return localStorage.getItem('${SLOT}')`),
    ).toBeNull();
    await app.screenshot('large-file.png');
  });

  it('says once that a slot written by a newer version is kept and the comparison will not survive', async () => {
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
});
