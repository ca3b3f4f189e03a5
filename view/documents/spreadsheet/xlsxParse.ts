// Reading a workbook file into the workbook document (runs in the reader
// worker). The library reads the file formats; this file decides what is
// taken from them: the displayed text of every cell from A1 to the end of
// the used range, widths and heights in pixels, and the merged ranges.

import { read, utils, type CellObject, type WorkSheet } from '@e965/xlsx';
import { checkArchiveBudget, isZipArchive } from '../archiveBudget';
import { formatCount } from './cellNames';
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

/** The text a spreadsheet application shows for the cell; errors and blanks are empty. */
function displayedText(cell: CellObject | undefined): string {
  if (cell === undefined || cell.t === 'z' || cell.t === 'e' || cell.v === undefined) return '';
  if (typeof cell.w === 'string') return cell.w;
  if (cell.t === 'b') return cell.v ? 'TRUE' : 'FALSE';
  return utils.format_cell(cell);
}

function widths(sheet: WorkSheet): (number | null)[] | undefined {
  const cols = sheet['!cols'];
  if (cols === undefined) return undefined;
  return Array.from(cols, (col) => {
    if (col?.wpx !== undefined) return col.wpx;
    if (col?.wch !== undefined) return Math.round(col.wch * 7);
    return null;
  });
}

function heights(sheet: WorkSheet): (number | null)[] | undefined {
  const rows = sheet['!rows'];
  if (rows === undefined) return undefined;
  // Workbooks record heights in points; the library's pixel figure is derived
  // from them at its own ratio, so points are converted here when present.
  return Array.from(rows, (row) => {
    if (row?.hpt !== undefined) return Math.round((row.hpt * 96) / 72);
    if (row?.hpx !== undefined) return row.hpx;
    return null;
  });
}

function merges(sheet: WorkSheet): MergeRange[] | undefined {
  const ranges = sheet['!merges'];
  if (ranges === undefined || ranges.length === 0) return undefined;
  return ranges.map((m) => ({ r: m.s.r, c: m.s.c, rs: m.e.r - m.s.r + 1, cs: m.e.c - m.s.c + 1 }));
}

function readSheet(name: string, sheet: WorkSheet): SheetData {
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
    const dense = (sheet as { '!data'?: (CellObject | undefined)[][] })['!data'];
    for (let r = 0; r < rowCount; r++) {
      const source = dense?.[r];
      const row = new Array<string>(colCount);
      for (let c = 0; c < colCount; c++) {
        row[c] = displayedText(dense ? source?.[c] : sheet[utils.encode_cell({ r, c })]);
      }
      rows.push(row);
    }
  }
  const out: { -readonly [K in keyof SheetData]: SheetData[K] } = { name, rows };
  const cols = widths(sheet);
  if (cols !== undefined) out.cols = cols;
  const rowHeights = heights(sheet);
  if (rowHeights !== undefined) out.rowHeights = rowHeights;
  const merged = merges(sheet);
  if (merged !== undefined) out.merges = merged;
  return out;
}

/** The workbook document of a workbook file's bytes. */
export function parseWorkbook(bytes: Uint8Array): string {
  if (!hasWorkbookSignature(bytes)) throw new WorkbookReadError(SIGNATURE_MESSAGE);
  if (isZipArchive(bytes)) checkArchiveBudget(bytes, SIGNATURE_MESSAGE);
  const workbook = read(bytes, {
    type: 'array',
    dense: true,
    cellStyles: true,
    cellText: true,
    cellFormula: false,
    cellHTML: false,
    cellDates: false,
  });
  return writeWorkbookDocument(
    workbook.SheetNames.map((name) => readSheet(name, workbook.Sheets[name] as WorkSheet)),
  );
}
