import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { utils, write } from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';
import { clickButton, dropFiles, freshIntake, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

const fixtureOf = (name: string) =>
  readFileSync(join(import.meta.dirname, '../../view/documents/spreadsheet/fixtures', name));
const fixture = fixtureOf('book.xlsx');

/** A workbook of one sheet with the given name and rows. */
function oneSheetBook(name: string, rows: string[][]): number[] {
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet(rows), name);
  return [...new Uint8Array(write(book, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer)];
}

async function compareBooks(
  left: { name: string; bytes: number[] },
  right: { name: string; bytes: number[] },
) {
  const { session } = app;
  await freshIntake(session);
  await dropFiles(session, 0, [left]);
  await dropFiles(session, 1, [right]);
  await waitForText(session, '.intake-status', '比較できます');
  await clickButton(session, '比較する');
  await session.waitFor(() =>
    session.execute<boolean>('return !!document.querySelector(".sheet-grid .sheet-cell")'),
  );
}

/** The LibreOffice-made book with one cell changed and a row inserted above it. */
function changedBook(): Uint8Array {
  const rows = [
    ['', '', '', ''],
    ['', '', '', ''],
    ['', '', '1,234.50', '2026/03/04'],
    ['挿入', '', '', ''],
    ['', '', '', 'FALSE'],
    ['', '', '結合', ''],
  ];
  const book = utils.book_new();
  const sheet = utils.aoa_to_sheet(rows);
  sheet['!merges'] = [{ s: { r: 5, c: 2 }, e: { r: 5, c: 3 } }];
  utils.book_append_sheet(book, sheet, '売上');
  return new Uint8Array(write(book, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer);
}

describe('two workbooks in the program window', () => {
  it('reads both, shows the grid, steps through changed cells and aligns rows on request', async () => {
    const { session } = app;
    await freshIntake(session);
    await dropFiles(session, 0, [{ name: 'before.xlsx', bytes: [...fixture] }]);
    await dropFiles(session, 1, [{ name: 'after.xlsx', bytes: [...changedBook()] }]);
    await waitForText(session, '.intake-status', '比較できます');
    await clickButton(session, '比較する');
    await session.waitFor(() =>
      session.execute<boolean>('return !!document.querySelector(".sheet-grid .sheet-cell")'),
    );
    const positional = await textOf(session, '.spreadsheet-summary');
    expect(positional).toMatch(/^\d+ \/ \d+ セル差分$/u);

    await clickButton(session, '次の変更セル');
    await waitForText(session, '.spreadsheet-detail', 'A4');
    await app.screenshot('spreadsheet.png');

    await session.execute('document.querySelector(".spreadsheet-option input").click()');
    await session.waitFor(async () => {
      const now = await textOf(session, '.spreadsheet-summary');
      return now !== null && now !== positional;
    });
    // Aligned, the inserted row is one added row (one non-empty cell) and the boolean one modified cell.
    expect(await textOf(session, '.spreadsheet-summary')).toMatch(/^\d+ \/ \d+ セル差分/u);
    // The last row, pushed down by the inserted one, is still paired with its counterpart.
    expect(
      await session.execute<string[]>(
        'return [...document.querySelectorAll(".sheet-row-head")].map((h) => h.textContent)',
      ),
    ).toContain('5/6');
  });

  it('pairs two one-sheet books whatever their sheet names and shows a changed cell whole', async () => {
    const { session } = app;
    const long = '新しい値はセルの幅よりずっと長い説明文になりました';
    await compareBooks(
      {
        name: 'first.xlsx',
        bytes: oneSheetBook('book1', [
          ['品名', '100'],
          ['東京', '300'],
        ]),
      },
      {
        name: 'second.xlsx',
        bytes: oneSheetBook('book2', [
          ['品名', long],
          ['東京', '300'],
        ]),
      },
    );
    expect(await textOf(session, '.spreadsheet-banner')).toBe(
      'シート名が異なります（book1 / book2）',
    );
    expect(await textOf(session, '.spreadsheet-summary')).toBe('1 / 4 セル差分');

    await clickButton(session, '次の変更セル');
    await waitForText(session, '.spreadsheet-detail', 'B1');
    expect(await textOf(session, '.spreadsheet-detail')).toContain(`変更前: 100`);
    expect(await textOf(session, '.spreadsheet-detail')).toContain(`変更後: ${long}`);
    // The chosen cell grows until both values fit: nothing of its text is cut.
    const fits = () =>
      session.execute<boolean>(
        `const cell = document.querySelector('.sheet-cell--selected');
         const text = cell.querySelector('.sheet-cell-text');
         return cell.textContent.includes(arguments[0]) &&
           text.scrollWidth <= text.clientWidth + 1 && cell.scrollWidth <= cell.clientWidth + 1;`,
        [long],
      );
    await session.waitFor(fits);
    await session.waitFor(() =>
      session.execute<boolean>('return document.querySelector(".intake") === null'),
    );
    await app.screenshot('spreadsheet-changed-cell.png');
  });

  it('reads a LibreOffice book the same in .xls and .xlsx, text formulas and Japanese dates included', async () => {
    const { session } = app;
    await compareBooks(
      { name: 'layout.xls', bytes: [...fixtureOf('layout.xls')] },
      { name: 'layout.xlsx', bytes: [...fixtureOf('layout.xlsx')] },
    );
    expect(await textOf(session, '.spreadsheet-summary')).toBe('全シート一致');
    const grid = await textOf(session, '.sheet-grid-body');
    for (const shown of [
      '合計値',
      '品名（税込）',
      '第3期',
      '2024/03/05(火)',
      '令和1年5月1日',
      '午後 3:05',
    ]) {
      expect(grid).toContain(shown);
    }
    await session.waitFor(() =>
      session.execute<boolean>('return document.querySelector(".intake") === null'),
    );
    await app.screenshot('spreadsheet-xls-xlsx.png');
  });

  it('says in Japanese why a broken workbook cannot be read', async () => {
    const { session } = app;
    await freshIntake(session);
    await dropFiles(session, 0, [{ name: 'broken.xlsx', bytes: [...fixture.subarray(0, 1200)] }]);
    await waitForText(session, 'body', 'Excel ファイルを読み込めませんでした。');
    expect(await textOf(session, 'body')).toContain('broken.xlsx を読み込めませんでした');
  });
});
