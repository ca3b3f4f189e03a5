// Reading a workbook file into the workbook document (runs in the reader
// worker). The library reads the file formats; this file decides what is
// taken from them: the displayed text of every cell from A1 to the end of
// the used range, widths and heights in pixels, and the merged ranges.

import { read, SSF, utils, type CellObject, type WorkBook, type WorkSheet } from '@e965/xlsx';
import { checkArchiveBudget, isZipArchive } from '../archiveBudget';
import { readBiffRowHeights, type BiffSheetRows } from './biffRowHeights';
import { formatCount } from './cellNames';
import { generalNumber } from './generalNumber';
import { formatJapaneseDate } from './japaneseDateFormat';
import { READ_FAILED_MESSAGE, readFailureMessage } from './workbookReadErrors';
import { evaluateTextFormula, type FormulaValue } from './textFormula';
import { writeWorkbookDocument, type MergeRange, type SheetData } from './workbookDocument';

export const MAX_SHEET_CELLS = 500000;
export const SIGNATURE_MESSAGE =
  'Excel ファイルの形式を確認できません。破損しているか、拡張子と内容が一致していません。';

const ZIP = [0x50, 0x4b];
const COMPOUND_FILE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];

export class WorkbookReadError extends Error {
  override readonly name = 'WorkbookReadError';
}

function startsWith(bytes: Uint8Array, signature: readonly number[]): boolean {
  return bytes.length >= signature.length && signature.every((b, i) => bytes[i] === b);
}

/** Office Open XML (a ZIP file) or the binary compound-file format; the name is not consulted. */
export function hasWorkbookSignature(bytes: Uint8Array): boolean {
  return startsWith(bytes, ZIP) || startsWith(bytes, COMPOUND_FILE);
}

export function tooManyCellsMessage(sheetName: string): string {
  return `シート「${sheetName}」は ${formatCount(MAX_SHEET_CELLS)} セルを超えるため解析できません。`;
}

interface ReadContext {
  readonly date1904: boolean;
  /** Texts worked out here, where the library was asked to leave them out. */
  readonly formatter: CellFormatter | undefined;
  /** The results of a binary (.xls) workbook's text formulas its writer left out. */
  readonly textFormula: TextFormulaResults | undefined;
  /** The ROW heights of a binary workbook's sheet; the library's figures stand otherwise. */
  readonly biffRows: BiffSheetRows | undefined;
}

/** A locale bracket without a currency symbol: it changes names, not the characters shown. */
const LOCALE_ONLY = /\[\$-[0-9A-Za-z-]+\]/gu;

/**
 * The text of a number where the library's own would differ from what
 * LibreOffice shows: General written out in full, Japanese names for formats
 * marked for the Japanese locale, and no dollar sign for a locale bracket
 * (the library reads `[$-411]#,##0` as a currency format). Null where the
 * library's text stands.
 */
function numberText(value: number, format: unknown, date1904: boolean): string | null {
  if (format === undefined || format === 'General') return generalNumber(value);
  if (typeof format !== 'string' || !format.includes('[$')) return null;
  const japanese = formatJapaneseDate(format, value, date1904);
  if (japanese !== null) return japanese;
  const plain = format.replace(LOCALE_ONLY, '');
  if (plain === format) return null;
  if (plain === 'General') return generalNumber(value);
  try {
    return SSF.format(plain, value, { date1904 });
  } catch {
    return null;
  }
}

/**
 * The library's own text of each cell, as it writes it while reading with its cell formatting
 * on, worked out only once per format and value. Most of a large sheet's values repeat (dates,
 * names), and the formatting is a third of the reading time.
 */
class CellFormatter {
  private readonly texts = new Map<string, Map<unknown, string>>();
  private readonly options: { readonly date1904: boolean };

  constructor(date1904: boolean) {
    this.options = { date1904 };
  }

  /** Undefined where the library could not format the value (its text is left out then too). */
  text(cell: CellObject): string | undefined {
    const format = cell.z as string;
    let texts = this.texts.get(format);
    if (texts === undefined) {
      texts = new Map();
      this.texts.set(format, texts);
    }
    const known = texts.get(cell.v);
    if (known !== undefined) return known;
    let text: string;
    try {
      text = SSF.format(format, cell.v, this.options);
    } catch {
      return undefined;
    }
    texts.set(cell.v, text);
    return text;
  }
}

/**
 * Whether every cell of the workbook, read without the library's formatting, carries its
 * number format. A format the library knows only by number (one of the built-in ones a
 * workbook may use without writing it out) is missing until the library formats a cell with
 * it; such a workbook is read with the library's formatting on.
 */
function formatsKnown(workbook: WorkBook): boolean {
  for (const name of workbook.SheetNames) {
    const dense = (workbook.Sheets[name] as { '!data'?: DenseCells } | undefined)?.['!data'];
    if (dense === undefined) return false;
    for (const row of dense) {
      if (row === undefined) continue;
      for (const cell of row) {
        if (cell !== undefined && cell.t !== 'z' && cell.t !== 'e' && cell.z === undefined) {
          return false;
        }
      }
    }
  }
  return true;
}

/** The text a spreadsheet application shows for the cell; errors and blanks are empty. */
function displayedText(cell: CellObject | undefined, context: ReadContext): string {
  if (cell === undefined || cell.t === 'z' || cell.t === 'e' || cell.v === undefined) return '';
  if (cell.t === 'n') {
    const text = numberText(cell.v as number, cell.z, context.date1904);
    if (text !== null) return text;
  }
  if (context.formatter !== undefined && cell.w === undefined) {
    const text = context.formatter.text(cell);
    if (text !== undefined) return text;
  }
  if (typeof cell.w === 'string') return cell.w;
  if (cell.t === 'b') return cell.v ? 'TRUE' : 'FALSE';
  return utils.format_cell(cell);
}

function widths(sheet: WorkSheet): (number | null)[] | undefined {
  const cols = sheet['!cols'];
  if (cols === undefined) return undefined;
  // Workbook files record widths in characters; the library's pixel figure is
  // its own guess from a character width it infers, so characters are taken
  // when the file gives them, and pixels only where the file records pixels.
  return Array.from(cols, (col) => {
    if (typeof col?.width === 'number' && Number.isFinite(col.width)) {
      return Math.round(col.width * 7);
    }
    if (typeof col?.wch === 'number' && Number.isFinite(col.wch)) return Math.round(col.wch * 7);
    if (col?.wpx !== undefined) return col.wpx;
    return null;
  });
}

const pointsToPixels = (points: number) => Math.round((points * 96) / 72);

function heights(sheet: WorkSheet, biffRows: BiffSheetRows | undefined) {
  if (biffRows !== undefined) {
    if (biffRows.heights.size === 0) return undefined;
    // A loop, not a spread: a sheet may have more rows than a call takes arguments.
    let last = 0;
    for (const row of biffRows.heights.keys()) last = Math.max(last, row);
    return Array.from({ length: last + 1 }, (_, r) => {
      const points = biffRows.heights.get(r);
      return points === undefined ? null : pointsToPixels(points);
    });
  }
  const rows = sheet['!rows'];
  if (rows === undefined) return undefined;
  // Workbooks record heights in points; the library's pixel figure is derived
  // from them at its own ratio, so points are converted here when present.
  return Array.from(rows, (row) => {
    if (row?.hpt !== undefined) return pointsToPixels(row.hpt);
    if (row?.hpx !== undefined) return row.hpx;
    return null;
  });
}

function merges(sheet: WorkSheet): MergeRange[] | undefined {
  const ranges = sheet['!merges'];
  if (ranges === undefined || ranges.length === 0) return undefined;
  return ranges.map((m) => ({ r: m.s.r, c: m.s.c, rs: m.e.r - m.s.r + 1, cs: m.e.c - m.s.c + 1 }));
}

type DenseCells = (CellObject | undefined)[][];

/**
 * A binary workbook's text formulas whose result the file left out (see
 * textFormula.ts), worked out from their formulas; each cell is looked at
 * once. References may reach any sheet of the workbook.
 */
function textFormulaResults(workbook: WorkBook, date1904: boolean) {
  const denseOf = (name: string) =>
    (workbook.Sheets[name] as { '!data'?: DenseCells } | undefined)?.['!data'];
  // Sheet names are matched without regard to case, as the applications do.
  const sheetNamed = (name: string): string | undefined =>
    workbook.Sheets[name] !== undefined
      ? name
      : workbook.SheetNames.find((n) => n.toLowerCase() === name.toLowerCase());
  const results = new Map<CellObject, FormulaValue | null>();
  const valueOf = (sheet: string, r: number, c: number, depth: number): FormulaValue | null => {
    const dense = denseOf(sheet);
    if (dense === undefined) return null;
    const cell = dense[r]?.[c];
    if (cell === undefined || cell.t === 'z') return { kind: 'empty' };
    if (cell.v === undefined || cell.t === 'e') return null;
    if (cell.t === 'n' && cell.v === 0 && typeof cell.f === 'string') {
      const known = results.get(cell);
      if (known !== undefined) return known;
      if (depth > 16) return null;
      results.set(cell, null);
      const text = evaluateTextFormula(
        cell.f,
        (row, column, other) => {
          const target = other === null ? sheet : sheetNamed(other);
          return target === undefined ? null : valueOf(target, row, column, depth + 1);
        },
        { date1904 },
      );
      const value: FormulaValue =
        text === null ? { kind: 'number', value: 0 } : { kind: 'text', text };
      results.set(cell, value);
      return value;
    }
    if (cell.t === 'n') return { kind: 'number', value: cell.v as number };
    if (cell.t === 'b') return { kind: 'boolean', value: cell.v as boolean };
    return { kind: 'text', text: String(cell.v) };
  };
  return (sheet: string, r: number, c: number, cell: CellObject | undefined): string | null => {
    if (cell?.t !== 'n' || cell.v !== 0 || typeof cell.f !== 'string') return null;
    const value = valueOf(sheet, r, c, 0);
    return value?.kind === 'text' ? value.text : null;
  };
}

type TextFormulaResults = ReturnType<typeof textFormulaResults>;

function readSheet(name: string, sheet: WorkSheet, context: ReadContext): SheetData {
  const ref = sheet['!ref'];
  const rows: string[][] = [];
  if (ref !== undefined) {
    const range = utils.decode_range(ref);
    const rowCount = range.e.r + 1;
    const colCount = range.e.c + 1;
    // The grid is built from A1, so the limit counts the cells actually built.
    if (rowCount * colCount > MAX_SHEET_CELLS) {
      throw new WorkbookReadError(tooManyCellsMessage(name));
    }
    const dense = (sheet as { '!data'?: DenseCells })['!data'];
    const textFormula = dense ? context.textFormula : undefined;
    for (let r = 0; r < rowCount; r++) {
      const source = dense?.[r];
      const row = new Array<string>(colCount);
      for (let c = 0; c < colCount; c++) {
        const cell = dense ? source?.[c] : sheet[utils.encode_cell({ r, c })];
        row[c] = textFormula?.(name, r, c, cell) ?? displayedText(cell, context);
      }
      rows.push(row);
    }
  }
  const out: { -readonly [K in keyof SheetData]: SheetData[K] } = { name, rows };
  const cols = widths(sheet);
  if (cols !== undefined) out.cols = cols;
  const rowHeights = heights(sheet, context.biffRows);
  if (rowHeights !== undefined) out.rowHeights = rowHeights;
  const merged = merges(sheet);
  if (merged !== undefined) out.merges = merged;
  return out;
}

function readWithLibrary(bytes: Uint8Array, binary: boolean, cellText = true): WorkBook {
  const options = {
    type: 'array',
    dense: true,
    cellStyles: true,
    cellText,
    cellFormula: false,
    cellHTML: false,
    cellDates: false,
  } as const;
  if (!binary) return read(bytes, options);
  // Formulas are read from binary files only, for the text results their writer left out.
  try {
    return read(bytes, { ...options, cellFormula: true });
  } catch {
    return read(bytes, options);
  }
}

/** The ROW heights of a binary workbook's sheets in the library's order, matched by name. */
function biffRowsBySheet(bytes: Uint8Array, names: readonly string[]) {
  let sheets: BiffSheetRows[];
  try {
    sheets = readBiffRowHeights(bytes);
  } catch {
    sheets = [];
  }
  return names.map(
    (name, i): BiffSheetRows | undefined =>
      sheets.find((s) => s.name === name) ?? (sheets[i]?.name === null ? sheets[i] : undefined),
  );
}

/** The workbook document of a workbook file's bytes. */
export function parseWorkbook(bytes: Uint8Array): string {
  if (!hasWorkbookSignature(bytes)) throw new WorkbookReadError(SIGNATURE_MESSAGE);
  if (isZipArchive(bytes)) checkArchiveBudget(bytes, READ_FAILED_MESSAGE);
  const binary = startsWith(bytes, COMPOUND_FILE);
  try {
    // An Office Open XML workbook is read without the library's cell formatting first, and the
    // texts worked out here the same way; see `formatsKnown` for when that cannot be done.
    let workbook = readWithLibrary(bytes, binary, binary);
    const formatted = binary || !formatsKnown(workbook);
    if (!binary && formatted) workbook = readWithLibrary(bytes, binary);
    const date1904 = workbook.Workbook?.WBProps?.date1904 === true;
    const formatter = formatted ? undefined : new CellFormatter(date1904);
    const biffRows = binary ? biffRowsBySheet(bytes, workbook.SheetNames) : null;
    const textFormula = binary ? textFormulaResults(workbook, date1904) : undefined;
    return writeWorkbookDocument(
      workbook.SheetNames.map((name, i) =>
        readSheet(name, workbook.Sheets[name] as WorkSheet, {
          date1904,
          formatter,
          textFormula,
          biffRows: biffRows?.[i],
        }),
      ),
    );
  } catch (error) {
    if (error instanceof WorkbookReadError) throw error;
    throw new WorkbookReadError(readFailureMessage(error));
  }
}
