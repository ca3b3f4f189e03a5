import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { utils, write, type WorkSheet } from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { readWorkbookDocument } from './workbookDocument';
import { MAX_SHEET_CELLS, parseWorkbook, SIGNATURE_MESSAGE } from './xlsxParse';

const fixture = (name: string) =>
  new Uint8Array(readFileSync(join(import.meta.dirname, 'fixtures', name)));

function bookOf(sheets: Record<string, WorkSheet>, bookType: 'xlsx' | 'biff8' = 'xlsx') {
  const book = utils.book_new();
  for (const [name, sheet] of Object.entries(sheets)) utils.book_append_sheet(book, sheet, name);
  return new Uint8Array(write(book, { type: 'array', bookType }) as ArrayBuffer);
}

const sheetsOf = (bytes: Uint8Array) => readWorkbookDocument(parseWorkbook(bytes))!.sheets;

describe('reading a workbook made by LibreOffice', () => {
  it.each(['book.xlsx', 'book.xls'])('takes from %s the texts a spreadsheet shows', (name) => {
    const [sheet] = sheetsOf(fixture(name));
    expect(sheet!.name).toBe('売上');
    expect(sheet!.rows).toEqual([
      ['', '', '', ''],
      ['', '', '', ''],
      ['', '', '1,234.50', '2026/03/04'],
      // The error formula reads as empty; the boolean as spreadsheets write it.
      ['', '', '', 'TRUE'],
      ['', '', '結合', ''],
    ]);
    expect(sheet!.merges).toEqual([{ r: 4, c: 2, rs: 1, cs: 2 }]);
    // One inch is 96 pixels in the workbook's own terms (give or take its rounding).
    expect(sheet!.cols!.slice(0, 4).every((w) => w !== null && Math.abs(w - 136) <= 2)).toBe(true);
  });

  it('converts row heights recorded in points to pixels', () => {
    const [sheet] = sheetsOf(fixture('book.xlsx'));
    // 0.3 inch = 21.6 points = 28.8 pixels.
    expect(sheet!.rowHeights![0]).toBe(29);
  });

  it('gives the identical document for the same file read twice', () => {
    expect(parseWorkbook(fixture('book.xlsx'))).toBe(parseWorkbook(fixture('book.xlsx')));
  });
});

describe('reading a workbook', () => {
  it('builds the grid from A1 when the used range starts at C3', () => {
    const sheet = utils.aoa_to_sheet([]);
    utils.sheet_add_aoa(
      sheet,
      [
        ['x', 'y'],
        ['z', ''],
      ],
      { origin: 'C3' },
    );
    const [read] = sheetsOf(bookOf({ S: sheet }));
    expect(read!.rows).toEqual([
      ['', '', '', ''],
      ['', '', '', ''],
      ['', '', 'x', 'y'],
      ['', '', 'z', ''],
    ]);
  });

  it('writes no cols, rowHeights or merges keys for a sheet without them', () => {
    const text = parseWorkbook(bookOf({ S: utils.aoa_to_sheet([['a']]) }));
    expect(text).toBe('{"v":2,"sheets":[{"name":"S","rows":[["a"]]}]}');
  });

  it('keeps the sheets in workbook order and turns widths in characters into pixels', () => {
    const first = utils.aoa_to_sheet([['1']]);
    first['!cols'] = [{ wpx: 90 }];
    const text = parseWorkbook(bookOf({ B: first, A: utils.aoa_to_sheet([]) }));
    const sheets = readWorkbookDocument(text)!.sheets;
    expect(sheets.map((s) => s.name)).toEqual(['B', 'A']);
    expect(sheets[0]!.cols).toEqual([90]);
    expect(sheets[1]!.rows).toEqual([]);
  });

  it('reads exactly 500,000 cells and refuses a sheet one row over', () => {
    const rows = 10000;
    const cols = MAX_SHEET_CELLS / rows;
    const sheet: WorkSheet = {
      '!ref': utils.encode_range({ s: { r: 0, c: 0 }, e: { r: rows - 1, c: cols - 1 } }),
    };
    sheet[utils.encode_cell({ r: rows - 1, c: cols - 1 })] = { t: 'n', v: 1 };
    const [read] = sheetsOf(bookOf({ 大: sheet }));
    expect(read!.rows.length * read!.rows[0]!.length).toBe(MAX_SHEET_CELLS);
    sheet['!ref'] = utils.encode_range({ s: { r: 0, c: 0 }, e: { r: rows, c: cols - 1 } });
    expect(() => parseWorkbook(bookOf({ 大: sheet }))).toThrow(
      'シート「大」は 500,000 セルを超えるため解析できません。',
    );
  });

  it('refuses a plain-text file by its signature, whatever its name', () => {
    expect(() => parseWorkbook(new TextEncoder().encode('a,b\n1,2\n'))).toThrow(SIGNATURE_MESSAGE);
    expect(() => parseWorkbook(new Uint8Array())).toThrow(SIGNATURE_MESSAGE);
  });
});

describe('the workbook document', () => {
  it('accepts version 1 and refuses texts that only look like one', () => {
    expect(readWorkbookDocument('{"v":1,"sheets":[{"name":"a","rows":[["x"]]}]}')).toEqual({
      v: 1,
      sheets: [{ name: 'a', rows: [['x']] }],
    });
    for (const text of [
      'plain text',
      '{"sheets":[],"v":2}',
      '{"v":3,"sheets":[]}',
      '{"v":2,"sheets":[{"name":"a","rows":[[1]]}]}',
      '{"v":2,"sheets":[{"name":"a","rows":[],"merges":[{"r":"0"}]}]}',
      '{"v":2,"sheets":',
    ]) {
      expect(readWorkbookDocument(text)).toBeNull();
    }
  });
});
