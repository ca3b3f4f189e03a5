// Row heights of a binary (.xls) workbook, read from its ROW records.
//
// Every ROW record holds the row's height in twips, whether or not the height
// was set by hand; the library keeps it only for rows marked as set by hand,
// so rows of the default height came back unknown although the file records
// them (and the same workbook saved as .xlsx gives every one of them).

import { CFB } from '@e965/xlsx';

const BOF = 0x0809;
const EOF = 0x000a;
const BOUND_SHEET = 0x0085;
const ROW = 0x0208;
const BIFF8 = 0x0600;

export interface BiffSheetRows {
  readonly name: string | null;
  /** Height in points by 0-based row index; rows without a record are missing. */
  readonly heights: ReadonlyMap<number, number>;
}

interface Record {
  readonly type: number;
  readonly start: number;
  readonly length: number;
}

function* records(data: Uint8Array, from: number): Generator<Record> {
  let at = from;
  while (at + 4 <= data.length) {
    const type = data[at]! | (data[at + 1]! << 8);
    const length = data[at + 2]! | (data[at + 3]! << 8);
    const start = at + 4;
    if (start + length > data.length) return;
    yield { type, start, length };
    at = start + length;
  }
}

const u16 = (data: Uint8Array, at: number) => data[at]! | (data[at + 1]! << 8);
const u32 = (data: Uint8Array, at: number) => (u16(data, at) | (u16(data, at + 2) << 16)) >>> 0;

function sheetName(data: Uint8Array, record: Record, biff8: boolean): string | null {
  const at = record.start + 6;
  const count = data[at];
  if (count === undefined) return null;
  if (!biff8) return null;
  const wide = (data[at + 1]! & 1) === 1;
  let name = '';
  for (let i = 0; i < count; i++) {
    const p = at + 2 + (wide ? i * 2 : i);
    if (p + (wide ? 1 : 0) >= record.start + record.length) return null;
    name += String.fromCharCode(wide ? u16(data, p) : data[p]!);
  }
  return name;
}

function rowsFrom(data: Uint8Array, offset: number): Map<number, number> {
  const heights = new Map<number, number>();
  let depth = 0;
  for (const record of records(data, offset)) {
    if (record.type === BOF) depth++;
    else if (record.type === EOF && --depth <= 0) break;
    else if (record.type === ROW && depth === 1 && record.length >= 8) {
      // The top bit of the height only says the height is the default one.
      const twips = u16(data, record.start + 6) & 0x7fff;
      heights.set(u16(data, record.start), twips / 20);
    }
  }
  return heights;
}

/** The ROW heights of every sheet, in the workbook's sheet order; empty when unreadable. */
export function readBiffRowHeights(bytes: Uint8Array): BiffSheetRows[] {
  const container = CFB.read(bytes, { type: 'array' });
  const stream = CFB.find(container, 'Workbook') ?? CFB.find(container, 'Book');
  const content = stream?.content;
  if (!content) return [];
  const data = content instanceof Uint8Array ? content : Uint8Array.from(content);
  let biff8 = false;
  const sheets: BiffSheetRows[] = [];
  for (const record of records(data, 0)) {
    if (record.type === BOF && record.start === 4) biff8 = u16(data, record.start) === BIFF8;
    else if (record.type === BOUND_SHEET && record.length >= 6) {
      sheets.push({
        name: sheetName(data, record, biff8),
        heights: rowsFrom(data, u32(data, record.start)),
      });
    } else if (record.type === EOF) break;
  }
  return sheets;
}
