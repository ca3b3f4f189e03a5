import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';
import { cidFontPdf } from '../../view/documents/pdf/generatedPdfs';
import { clickButton, dropFiles, freshIntake, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

const fixture = (name: string) => [
  ...readFileSync(join(import.meta.dirname, '../../view/documents/pdf/fixtures', name)),
];

/**
 * Anything the content policy refuses (evaluated code, WebAssembly) is reported
 * in window.__policyViolations from here on; one refused evaluation first shows
 * that the report arrives.
 */
async function watchPolicy(): Promise<void> {
  const { session } = app;
  await session.execute(
    `if (!window.__policyViolations) {
       window.__policyViolations = [];
       document.addEventListener('securitypolicyviolation', (e) =>
         window.__policyViolations.push(e.violatedDirective + ' ' + e.blockedURI));
     }
     window.__policyViolations.length = 0;
     try { window.eval('1'); } catch {}`,
  );
  await session.waitFor(() =>
    session.execute<boolean>('return window.__policyViolations.length === 1'),
  );
  await session.execute('window.__policyViolations.length = 0');
}

describe('two PDFs in the program window', () => {
  it('compares their texts, then their pages as images, under the window policy', async () => {
    const { session } = app;
    await freshIntake(session);
    await watchPolicy();
    await dropFiles(session, 0, [{ name: 'three.pdf', bytes: fixture('threePages.pdf') }]);
    await dropFiles(session, 1, [{ name: 'five.pdf', bytes: fixture('fivePages.pdf') }]);
    await waitForText(session, '.intake-status', '比較できます');
    await clickButton(session, '比較する');

    // Text mode first: the extracted texts with their page header lines.
    await waitForText(session, '.kv-diff-view', '━━━ Page 5 ━━━');
    expect(await textOf(session, '.pdf-hint')).toBe(
      '抽出したテキストの差分。レイアウトや図の変化は見えません',
    );
    await app.screenshot('pdf-text.png');

    await clickButton(session, 'ビジュアル');
    await waitForText(session, '.pdf-banner', 'ページ数が異なります（左 3 / 右 5）。');
    await waitForText(session, '[data-testid="image-statistics"]', '完全一致');
    // An A4 page (595.28 × 841.89) is drawn at scale 2, whole pixels down.
    expect(await textOf(session, '[data-testid="image-statistics"]')).toContain('1190×1683px');
    expect(await textOf(session, '[data-testid="pdf-pager-label"]')).toBe('1 / 5 ページ');

    await clickButton(session, '次のページ');
    await waitForText(session, '[data-testid="image-statistics"]', '% 差分');
    await session.waitFor(() =>
      session.execute<boolean>(
        'const i = document.querySelector(".pdf-page .image-layer--over"); return !!i && i.complete && i.naturalWidth === 1190',
      ),
    );
    await app.screenshot('pdf-visual.png');

    await clickButton(session, '次のページ');
    await clickButton(session, '次のページ');
    await waitForText(session, '.pdf-page', '左の PDF に 4 ページ目はありません（全 3 ページ）。');
    await app.screenshot('pdf-missing-page.png');

    await clickButton(session, 'テキスト');
    await waitForText(session, '.kv-diff-view', '━━━ Page 1 ━━━');
    expect(await session.execute<string[]>('return window.__policyViolations')).toEqual([]);
  });

  it('reads Japanese text in a font that is not embedded, Word files, and refuses a password PDF', async () => {
    const { session } = app;
    await freshIntake(session);
    await watchPolicy();
    const slotText = (index: number) =>
      session.execute<string>(
        'return document.querySelectorAll(".input-slot")[arguments[0]].textContent',
        [index],
      );

    await dropFiles(session, 0, [{ name: 'encrypted.pdf', bytes: fixture('password.pdf') }]);
    await waitForText(session, 'body', '暗号化PDFはパスワード入力に未対応のため未検査です。');
    expect(await textOf(session, 'body')).toContain('encrypted.pdf を読み込めませんでした');

    const word = [
      ...readFileSync(join(import.meta.dirname, '../../view/documents/word/fixtures/tracked.docx')),
    ];
    await dropFiles(session, 0, [{ name: 'notice.docx', bytes: word }]);
    await dropFiles(session, 1, [
      { name: 'cjk.pdf', bytes: [...cidFontPdf('営業時間のお知らせ')] },
    ]);
    await session.waitFor(async () => (await slotText(1)).includes('cjk.pdf'));
    expect(await slotText(0)).toContain('notice.docx');
    await clickButton(session, '比較する');
    const inSecondDiff = (text: string) =>
      session.waitFor(() =>
        session.execute<boolean>(
          'const view = document.querySelector(".kv-diff-view"); return !!view && view.textContent.includes(arguments[0])',
          [text],
        ),
      );
    await inSecondDiff('一行目二行目');
    // A PDF whose text could not be read is refused whole, so its card means it was read.
    await inSecondDiff('━━━ Page 1 ━━━');
    await app.screenshot('word-and-cjk.png');
    expect(await session.execute<string[]>('return window.__policyViolations')).toEqual([]);
  });
});
