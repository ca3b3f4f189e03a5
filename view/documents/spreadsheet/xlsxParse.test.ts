import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { read, utils, write, type CellObject, type WorkSheet } from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { readWorkbookDocument } from './workbookDocument';
import { strFromU8, strToU8, unzipSync, zipSync } from 'fflate';
import { PASSWORD_MESSAGE, READ_FAILED_MESSAGE, readFailureMessage } from './workbookReadErrors';
import { MAX_SHEET_CELLS, parseWorkbook, SIGNATURE_MESSAGE } from './xlsxParse';

const fixture = (name: string) =>
  new Uint8Array(readFileSync(join(import.meta.dirname, 'fixtures', name)));

function bookOf(sheets: Record<string, WorkSheet>, bookType: 'xlsx' | 'biff8' = 'xlsx') {
  const book = utils.book_new();
  for (const [name, sheet] of Object.entries(sheets)) utils.book_append_sheet(book, sheet, name);
  return new Uint8Array(write(book, { type: 'array', bookType }) as ArrayBuffer);
}

const zipOf = (files: Record<string, string>) =>
  zipSync(Object.fromEntries(Object.entries(files).map(([k, v]) => [k, strToU8(v)])));

/** The rows of a CSV text as LibreOffice writes it (quoted fields with doubled quotes). */
function csvRows(text: string): string[][] {
  const rows: string[][] = [];
  for (const line of text.split('\n')) {
    if (line === '') continue;
    const fields: string[] = [];
    const field = /("(?:[^"]|"")*"|[^,]*)(,|$)/gu;
    for (let m = field.exec(line); m !== null; m = field.exec(line)) {
      const raw = m[1]!;
      fields.push(raw.startsWith('"') ? raw.slice(1, -1).replace(/""/gu, '"') : raw);
      if (m[2] === '') break;
    }
    rows.push(fields);
  }
  return rows;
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
    // The files record one inch as 11.34 characters (11.33984375 in .xls): 7 pixels each.
    expect(sheet!.cols!.slice(0, 4)).toEqual([79, 79, 79, 79]);
  });

  it.each(['book.xlsx', 'book.xls'])('converts the row heights %s records in points', (name) => {
    const [sheet] = sheetsOf(fixture(name));
    // 0.3 inch = 21.6 points = 28.8 pixels; rows of the default 12.8 points are 17.
    expect(sheet!.rowHeights![0]).toBe(29);
    expect(sheet!.rowHeights![2]).toBe(17);
  });

  it.each(['layout.xlsx', 'layout.xls'])(
    'shows in %s every cell as LibreOffice shows it',
    (name) => {
      const [sheet] = sheetsOf(fixture(name));
      // LibreOffice's own CSV of the same file; an error value reads as empty.
      const shown = csvRows(new TextDecoder().decode(fixture(`${name}.csv`))).map((row) =>
        row.map((text) => (/^#[A-Z0-9/]+[!?]?$/u.test(text) ? '' : text)),
      );
      expect(sheet!.rows).toEqual(shown);
      // The cells the file could get wrong: a text formula, Japanese weekday and era names.
      expect(sheet!.rows[0]![1]).toBe('合計値');
      expect(sheet!.rows[1]![0]).toBe('2024/03/05(火)');
      expect(sheet!.rows[2]![0]).toBe('平成1年1月8日');
    },
  );

  it.each([
    // Characters × 7: 8.5, 17.01, (no entry), 11.34, 2.27 characters.
    ['layout.xlsx', [60, 119, null, 79, 16]],
    // The binary file records the column without a width of its own at the default 10.08.
    ['layout.xls', [60, 119, 71, 79, 16]],
  ])('takes the widths %s records in characters', (name, expected) => {
    const [sheet] = sheetsOf(fixture(name));
    expect(sheet!.cols!.slice(0, 5)).toEqual(expected);
  });

  it.each(['layout.xlsx', 'layout.xls'])('reads every row height %s records', (name) => {
    const [sheet] = sheetsOf(fixture(name));
    // 0.4 inch, the default 15.65 points of the row with larger text, 0.25 inch.
    expect(sheet!.rowHeights).toEqual([38, 21, 24]);
  });

  it('keeps the text results a binary file records after its formulas', () => {
    const [sheet] = sheetsOf(fixture('formulas-results.xls'));
    const shown = csvRows(new TextDecoder().decode(fixture('formulas-results.xls.csv')));
    expect(sheet!.rows).toEqual(shown);
    expect(sheet!.rows[0]!.slice(1, 5)).toEqual(['大', '005', '他のシート', 'ABC']);
  });

  it('reads the file that records its text results as 0 as LibreOffice shows it', () => {
    // LibreOffice shows formulas.xls exactly as its CSV of formulas-results.xls.
    const [sheet] = sheetsOf(fixture('formulas.xls'));
    const shown = csvRows(new TextDecoder().decode(fixture('formulas-results.xls.csv')));
    expect(sheet!.rows).toEqual(shown);
  });

  it('works out the text formulas a LibreOffice-made binary file records as 0', () => {
    const sheets = sheetsOf(fixture('text-formulas.xls'));
    const shown = csvRows(new TextDecoder().decode(fixture('text-formulas.xls.csv'))).map((row) =>
      row.map((text) => (/^#[A-Z0-9/]+[!?]?$/u.test(text) ? '' : text)),
    );
    // The two the reader leaves to the value the file records rather than
    // guess: UPPER("ß") (LibreOffice gives ẞ) and a number LibreOffice writes
    // with an exponent, 1E+020.
    const refused = new Map([
      [23, 'ẞ'],
      [40, '1E+020'],
    ]);
    const rows = sheets[0]!.rows;
    expect(rows.length).toBe(shown.length);
    for (const [row, text] of refused) {
      expect(shown[row - 1]![0]).toBe(text);
      expect(rows[row - 1]![0]).toBe('0');
      shown[row - 1]![0] = '0';
    }
    // Row by row, so a failure names the formula that reads differently.
    for (let r = 0; r < rows.length; r++) expect([r + 1, rows[r]]).toEqual([r + 1, shown[r]]);
    expect(rows.map((row) => row[0]).slice(1, 4)).toEqual(['大', '小', 'five']);
    expect(sheets.map((s) => s.name)).toEqual(['式', '元', 'Other sheet']);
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
    first['!cols'] = [{ width: 12.5 }, undefined as never, { width: 3 }];
    const text = parseWorkbook(bookOf({ B: first, A: utils.aoa_to_sheet([]) }));
    const sheets = readWorkbookDocument(text)!.sheets;
    expect(sheets.map((s) => s.name)).toEqual(['B', 'A']);
    // The file says 12.5 and 3 characters; the column between has no entry.
    expect(sheets[0]!.cols).toEqual([88, null, 21]);
    expect(sheets[1]!.rows).toEqual([]);
  });

  it.each([
    ['a ZIP file that is no workbook', zipOf({ 'a.txt': 'x' })],
    ['a truncated workbook', fixture('book.xlsx').slice(0, 1200)],
    ['a compound file cut short', fixture('book.xls').slice(0, 600)],
    [
      'the signature and nothing more',
      Uint8Array.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]),
    ],
  ])('says in Japanese why %s cannot be read', (_, bytes) => {
    let message = '';
    try {
      parseWorkbook(bytes);
    } catch (error) {
      message = (error as Error).message;
    }
    expect(message.startsWith(READ_FAILED_MESSAGE)).toBe(true);
  });

  it('keeps numbers that differ apart and writes no dollar sign for a locale bracket', () => {
    const sheet = utils.aoa_to_sheet([
      [
        { t: 'n', v: 123456789012 },
        { t: 'n', v: 123456789013 },
      ],
      [
        { t: 'n', v: 1234.5, z: '[$-411]#,##0.00' },
        { t: 'n', v: 1234.5, z: '[$¥-411]#,##0' },
      ],
    ]);
    const [read] = sheetsOf(bookOf({ S: sheet }));
    // The library's General would write both as 1.23457E+11; LibreOffice shows them whole.
    expect(read!.rows).toEqual([
      ['123456789012', '123456789013'],
      ['1,234.50', '¥1,235'],
    ]);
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

describe('the reader failures', () => {
  it('brings the library message in brackets and names a password', () => {
    expect(readFailureMessage(new Error('Unsupported ZIP file'))).toBe(
      `${READ_FAILED_MESSAGE}（Unsupported ZIP file）`,
    );
    expect(readFailureMessage(new Error('File is password-protected'))).toBe(PASSWORD_MESSAGE);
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

describe('cell texts of an Office Open XML workbook', () => {
  const formats = ['yyyy/mm/dd', '#,##0.00', '0.0%', 'h:mm', '@', '0;-0;"ゼロ";"「"@"」"'];
  const values = [45356.25, -1234.5, 0, 'テキスト', true];
  const sheet = utils.aoa_to_sheet(formats.map(() => values));
  formats.forEach((z, r) =>
    values.forEach((_, c) => ((sheet[utils.encode_cell({ r, c })] as CellObject).z = z)),
  );
  const written = bookOf({ 書式: sheet });

  /** The library's own text of each cell, read with its cell formatting on. */
  const libraryTexts = (bytes: Uint8Array) => {
    const book = read(bytes, { type: 'array', dense: true, cellStyles: true, cellText: true });
    const dense = book.Sheets['書式']!['!data'] as CellObject[][];
    return dense.map((row) => row.map((cell) => cell.w ?? ''));
  };

  it('are the texts the library gives, worked out once per format and value', () => {
    const rows = sheetsOf(written)[0]!.rows;
    expect(rows).toEqual(libraryTexts(written));
    expect(rows[0]).toEqual(['2024/03/05', '', '1900/01/00', 'テキスト', 'TRUE']);
    expect(rows[5]).toEqual(['45356', '-1235', 'ゼロ', '「テキスト」', '「TRUE」']);
  });

  it('are the same when a format is given only by its built-in number', () => {
    // The same workbook, its time format (built-in 20, h:mm) replaced by the built-in number 32
    // (h:mm:ss), which the library knows by number only and not from the file.
    const files = unzipSync(written);
    const styles = strFromU8(files['xl/styles.xml']!);
    expect(styles).toContain('<xf numFmtId="20" ');
    files['xl/styles.xml'] = strToU8(styles.replace('<xf numFmtId="20" ', '<xf numFmtId="32" '));
    const builtIn = zipSync(files);
    const rows = sheetsOf(builtIn)[0]!.rows;
    expect(rows.filter((_, r) => r !== 3)).toEqual(
      sheetsOf(written)[0]!.rows.filter((_, r) => r !== 3),
    );
    expect(rows[3]!.slice(1)).toEqual(libraryTexts(builtIn)[3]!.slice(1));
    expect(rows[3]!.slice(2)).toEqual(['0:00:00', 'テキスト', 'TRUE']);
  });
});
