import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { runProgramForFile, type Session } from './webdriver';
import { cidFontPdf } from '../../view/documents/pdf/generatedPdfs';
import { clickButton, dropFiles, freshIntake, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

const fixture = (name: string) => [
  ...readFileSync(join(import.meta.dirname, '../../view/documents/pdf/fixtures', name)),
];

/** Collects what the page's content policy refuses, from the first call on. */
async function watchPolicyViolations(session: Session): Promise<void> {
  await session.execute(
    `if (!window.__policyViolations) {
       window.__policyViolations = [];
       document.addEventListener('securitypolicyviolation', (e) =>
         window.__policyViolations.push(e.violatedDirective + ' ' + e.blockedURI));
     }`,
  );
}

/** Waits until one of the diff views in the page (other tabs' stay behind) shows `text`. */
const inSomeDiffView = (session: Session, text: string) =>
  session.waitFor(() =>
    session.execute<boolean>(
      `return [...document.querySelectorAll('.kv-diff-view')].some((v) => v.textContent.includes(arguments[0]));`,
      [text],
    ),
  );

// Other tabs' views stay in the page, hidden: these look only at what is on screen.
const SHOWN = `const shown = (css) => [...document.querySelectorAll(css)].find((e) => e.getClientRects().length > 0);`;
const shownText = (session: Session, css: string) =>
  session.execute<string | null>(`${SHOWN} return shown(arguments[0])?.textContent ?? null;`, [
    css,
  ]);
const waitForShownText = (session: Session, css: string, text: string) =>
  session.waitFor(async () => ((await shownText(session, css)) ?? '').includes(text));
async function clickShown(session: Session, label: string): Promise<void> {
  const clicked = await session.execute<boolean>(
    `const b = [...document.querySelectorAll('button')].find((x) =>
       x.textContent.includes(arguments[0]) && !x.disabled && x.getClientRects().length > 0);
     b?.click();
     return !!b;`,
    [label],
  );
  if (!clicked) throw new Error(`no enabled button labelled ${label} on screen`);
}

describe('two PDFs in the program window', () => {
  it('compares their texts, then their pages as images, under the window policy', async () => {
    const { session } = app;
    await freshIntake(session);
    // Anything the content policy refuses (evaluated code, WebAssembly) is reported here;
    // one refused evaluation first shows that the report arrives.
    await watchPolicyViolations(session);
    await session.execute(
      `window.__policyViolations.length = 0; try { window.eval('1'); } catch {}`,
    );
    await session.waitFor(() =>
      session.execute<boolean>('return window.__policyViolations.length === 1'),
    );
    await session.execute('window.__policyViolations.length = 0');
    await dropFiles(session, 0, [{ name: 'three.pdf', bytes: fixture('threePages.pdf') }]);
    await dropFiles(session, 1, [{ name: 'five.pdf', bytes: fixture('fivePages.pdf') }]);
    await waitForText(session, '.intake-status', '比較できます');
    await clickButton(session, '比較する');

    // Text mode first: the extracted texts with their page header lines.
    await inSomeDiffView(session, '━━━ Page 5 ━━━');
    expect(await shownText(session, '.pdf-hint')).toBe(
      '抽出したテキストの差分。レイアウトや図の変化は見えません',
    );
    await app.screenshot('pdf-text.png');

    await clickShown(session, 'ビジュアル');
    await waitForShownText(session, '.pdf-banner', 'ページ数が異なります（左 3 / 右 5）。');
    await waitForShownText(session, '[data-testid="image-statistics"]', '完全一致');
    // An A4 page (595.28 × 841.89) is drawn at scale 2, whole pixels down.
    expect(await shownText(session, '[data-testid="image-statistics"]')).toContain('1190×1683px');
    expect(await shownText(session, '[data-testid="pdf-pager-label"]')).toBe('1 / 5 ページ');

    await clickShown(session, '次のページ');
    await waitForShownText(session, '[data-testid="image-statistics"]', '% 差分');
    await session.waitFor(() =>
      session.execute<boolean>(
        'const i = [...document.querySelectorAll(".pdf-page .image-layer--over")].find((e) => e.getClientRects().length > 0); return !!i && i.complete && i.naturalWidth === 1190',
      ),
    );
    await app.screenshot('pdf-visual.png');

    await clickShown(session, '次のページ');
    await clickShown(session, '次のページ');
    await waitForShownText(
      session,
      '.pdf-page',
      '左の PDF に 4 ページ目はありません（全 3 ページ）。',
    );
    await app.screenshot('pdf-missing-page.png');

    await clickShown(session, 'テキスト');
    await inSomeDiffView(session, 'Page three: unchanged');
    expect(await session.execute<string[]>('return window.__policyViolations')).toEqual([]);
  });

  it('reads Japanese text in a font that is not embedded, Word files, and refuses a password PDF', async () => {
    const { session } = app;
    await watchPolicyViolations(session);
    await freshIntake(session);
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
    // The Word text on one side, the PDF's on the other.
    await inSomeDiffView(session, '一行目二行目');
    // A PDF whose text could not be read is refused whole, so its card means it was read.
    await session.waitFor(() =>
      session.execute<boolean>(
        `return [...document.querySelectorAll('.kv-diff-view')].some((v) =>
           v.textContent.includes('一行目二行目') && v.textContent.includes('━━━ Page 1 ━━━'));`,
      ),
    );
    await app.screenshot('word-and-cjk.png');
    expect(await session.execute<string[]>('return window.__policyViolations')).toEqual([]);
  });

  it('marks the lines of changed words, not their pages', async () => {
    const { session } = app;
    await freshIntake(session);
    await dropFiles(session, 0, [{ name: 'lines.pdf', bytes: fixture('lines.pdf') }]);
    await dropFiles(session, 1, [{ name: 'changed.pdf', bytes: fixture('linesChanged.pdf') }]);
    await waitForText(session, '.intake-status', '比較できます');
    await clickButton(session, '比較する');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return [...document.querySelectorAll('.kv-diff-view')]
           .some((v) => v.textContent.includes('Closing line of the first page.'));`,
      ),
    );
    const changed = () =>
      session.execute<string[]>(
        // Earlier tests' views stay in the page behind this tab's.
        `const view = [...document.querySelectorAll('.kv-diff-view')]
           .find((v) => v.textContent.includes('Closing line of the first page.'));
         return [...view.querySelectorAll(
           '.kv-diff-row--modified, .kv-diff-row--added, .kv-diff-row--removed')]
           .map((row) => row.textContent.replace(/\\s+/g, ' ').trim());`,
      );
    await session.waitFor(async () => (await changed()).length > 0);
    // Two changed lines of seventeen, each side's its own row: the table row and the line of
    // page 2, under their line numbers; no page header and no other line of the pages.
    expect(await changed()).toEqual([
      '11−東京 1,200 112%',
      '16−Second page, second line with a word to change.',
      '11+東京 1,250 112%',
      '16+Second page, second line with a word we changed.',
    ]);
    await session.waitFor(() =>
      session.execute<boolean>('return document.querySelector(".intake") === null'),
    );
    await app.screenshot('pdf-lines.png');
  });
});
