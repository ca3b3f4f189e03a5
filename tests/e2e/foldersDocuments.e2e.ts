// Documents in two folders: pairs whose bytes differ are compared by the text
// the window's document readers extract, as a file comparison of them would
// be; pairs with equal bytes are the same without being converted. The
// documents are made by LibreOffice from texts written here, and `pdftotext`
// says what a PDF pair's texts are.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { compareFolders } from './folderTrees';
import { runProgramForFile, type Session } from './webdriver';
import { clickButton, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

/** Converts each source to `format` next to it with LibreOffice, on a profile of its own. */
function convert(home: string, format: string, sources: string[]): void {
  for (const source of sources) {
    execFileSync(
      'soffice',
      [
        `-env:UserInstallation=file://${join(home, 'lo-profile')}`,
        '--headless',
        '--convert-to',
        format,
        '--outdir',
        join(source, '..'),
        source,
      ],
      { stdio: 'ignore' },
    );
  }
}

const outputOf = (source: string, format: string) => source.replace(/\.[^.]+$/, `.${format}`);
const sameBytes = (a: string, b: string) => readFileSync(a).equals(readFileSync(b));

/**
 * Converts the same text on both sides until the two files' bytes differ (a
 * document records when it was written, to the second or two).
 */
function differingCopies(home: string, format: string, left: string, right: string): void {
  convert(home, format, [left, right]);
  while (sameBytes(outputOf(left, format), outputOf(right, format))) convert(home, format, [right]);
}

const pdfText = (path: string) => execFileSync('pdftotext', [path, '-']).toString();

function documents(home: string) {
  const root = mkdtempSync(join(home, 'documents-'));
  const left = join(root, 'before');
  const right = join(root, 'after');
  mkdirSync(left);
  mkdirSync(right);
  const write = (side: string, name: string, text: string) => {
    writeFileSync(join(side, name), text);
    return join(side, name);
  };
  // Same text written twice: different bytes.
  differingCopies(
    home,
    'docx',
    write(left, 'memo.txt', '議事録\n決定事項なし\n'),
    write(right, 'memo.txt', '議事録\n決定事項なし\n'),
  );
  convert(home, 'docx', [
    write(left, 'plan.txt', '計画\n第一段階\n第二段階\n'),
    write(right, 'plan.txt', '計画\n第一段階 改\n第二段階\n第三段階\n'),
  ]);
  convert(home, 'xlsx', [
    write(left, 'stock.csv', '品名,数\nりんご,3\nみかん,5\n'),
    write(right, 'stock.csv', '品名,数\nりんご,4\nみかん,5\n'),
  ]);
  differingCopies(
    home,
    'pdf',
    write(left, 'same-report.txt', 'Report\nNothing changed\n'),
    write(right, 'same-report.txt', 'Report\nNothing changed\n'),
  );
  convert(home, 'pdf', [
    write(left, 'report.txt', 'Report\nFirst result\n'),
    write(right, 'report.txt', 'Report\nSecond result\n'),
  ]);
  // Equal bytes: the same without being converted.
  copyFileSync(join(left, 'plan.docx'), join(left, 'copy.docx'));
  copyFileSync(join(left, 'plan.docx'), join(right, 'copy.docx'));
  execFileSync('sh', ['-c', 'rm -f "$0"/*.txt "$0"/*.csv "$1"/*.txt "$1"/*.csv', left, right]);
  return { left, right };
}

/** Each row's name and status as the list shows them. */
const rows = (session: Session) =>
  session.execute<Record<string, string>>(
    `return Object.fromEntries([...document.querySelectorAll('.folder-row')].map((row) => [
       row.querySelector('.folder-row-name').textContent,
       row.querySelector('.folder-row-status').textContent]))`,
  );

describe('documents in two folders', () => {
  it('compares documents whose bytes differ by their text, and equal bytes without converting', async () => {
    const { left, right } = documents(app.home);
    // The oracle's view of the PDF pairs: one pair says the same text, the other does not.
    expect(pdfText(join(left, 'same-report.pdf'))).toBe(pdfText(join(right, 'same-report.pdf')));
    expect(pdfText(join(left, 'report.pdf'))).not.toBe(pdfText(join(right, 'report.pdf')));
    expect(sameBytes(join(left, 'same-report.pdf'), join(right, 'same-report.pdf'))).toBe(false);

    const { session } = app;
    // Once every differing pair has been read as text: three differ, three are the same.
    await compareFolders(session, left, right, '3 差分');
    await waitForText(session, '.folder-counts', '3 同一');
    await session.waitFor(async () => Object.keys(await rows(session)).length === 6);
    expect(await rows(session)).toEqual({
      'plan.docx': '差分あり',
      'report.pdf': '差分あり',
      'stock.xlsx': '差分あり',
      'copy.docx': '同一',
      'memo.docx': '同一',
      'same-report.pdf': '同一',
    });
    expect(await textOf(session, '.folder-list')).not.toContain('バイトが異なります');
    await app.screenshot('folders-documents.png');

    // The changed Word pair shows its text's difference in the preview.
    await session.execute(
      `[...document.querySelectorAll('.folder-row')]
         .find((row) => row.textContent.includes('plan.docx')).click()`,
    );
    await clickButton(session, 'ファイル比較で開く');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return [...document.querySelectorAll('.kv-diff-row--modified')]
           .some((row) => row.textContent.includes('第一段階 改'))`,
      ),
    );
  });
});
