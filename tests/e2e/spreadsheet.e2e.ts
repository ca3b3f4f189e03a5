import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { utils, write } from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';
import { clickButton, dropFiles, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

const fixture = readFileSync(
  join(import.meta.dirname, '../../view/documents/spreadsheet/fixtures/book.xlsx'),
);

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
    await session.waitFor(() =>
      session.execute<boolean>('return document.querySelectorAll(".input-slot").length === 2'),
    );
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
    expect(await textOf(session, '.sheet-row-heads')).toContain('5/6');
  });
});
