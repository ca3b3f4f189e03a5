// The memory budget of every reader that opens a ZIP archive (Excel and Word
// files are ZIP archives of XML). A few megabytes on disk can inflate to
// gigabytes, and the libraries that read the parts inflate them whole, so an
// archive is checked before any library sees it:
//   1. the sizes the central directory declares, per entry and in all, against
//      the budget, and each entry's ratio of expanded to compressed size;
//   2. every compressed entry inflated for real, in small steps with a running
//      count, since the declared sizes are the archive's own word: the count
//      stops at the budget, and at an entry that expands past what the
//      directory declares for it; no more than one step's output is held.
// The libraries then inflate exactly what was counted here.

import { Inflate } from 'fflate';

const MIB = 1024 * 1024;
/** What all entries of one archive may expand to together. */
export const MAX_EXPANDED_BYTES = 256 * MIB;
/** Above this size an entry must not expand more than `MAX_RATIO` times its compressed size. */
const RATIO_FLOOR_BYTES = 8 * MIB;
/**
 * Office XML compresses by 5–50 times, very repetitive sheets by a few
 * hundred; DEFLATE cannot exceed about 1032, which only crafted data nears.
 */
export const MAX_RATIO = 500;
/** Compressed input per inflate step: DEFLATE's ~1032× caps one step's output near 16 MiB. */
const STEP_BYTES = 16 * 1024;

export const EXPANDED_TOO_LARGE_MESSAGE = `展開後のサイズが上限（${MAX_EXPANDED_BYTES / MIB} MiB）を超えるため読み込みません`;
export const RATIO_TOO_HIGH_MESSAGE =
  '圧縮率が異常に高い項目を含むため読み込みません（展開するとメモリを使い果たすおそれがあります）';
export const ARCHIVE_DAMAGED_MESSAGE =
  'ZIP 形式の目次を読み取れません。ファイルが破損している可能性があります。';

export class ArchiveBudgetError extends Error {
  override readonly name = 'ArchiveBudgetError';
}

interface Entry {
  readonly name: string;
  readonly method: number;
  readonly compressedSize: number;
  readonly expandedSize: number;
  readonly localOffset: number;
}

const EOCD = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_EOCD = 0x06064b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const FULL32 = 0xffffffff;

class DamagedArchive extends Error {}

function damaged(): never {
  throw new DamagedArchive('the archive directory cannot be read');
}

function u64(view: DataView, at: number): number {
  // Sizes past 2^53 are beyond any budget; they only have to compare as large.
  return view.getUint32(at, true) + view.getUint32(at + 4, true) * 2 ** 32;
}

function findEndOfDirectory(view: DataView): number {
  // The record is 22 bytes plus a comment of at most 65535.
  const last = view.byteLength - 22;
  for (let at = last; at >= 0 && at >= last - 65535; at--) {
    if (view.getUint32(at, true) === EOCD) return at;
  }
  return damaged();
}

function directoryBounds(view: DataView): { offset: number; count: number } {
  const eocd = findEndOfDirectory(view);
  let count = view.getUint16(eocd + 10, true);
  let offset = view.getUint32(eocd + 16, true);
  const locator = eocd - 20;
  if (
    (count === 0xffff || offset === FULL32) &&
    locator >= 0 &&
    view.getUint32(locator, true) === ZIP64_LOCATOR
  ) {
    const record = u64(view, locator + 8);
    if (record + 56 > view.byteLength || view.getUint32(record, true) !== ZIP64_EOCD) damaged();
    count = u64(view, record + 32);
    offset = u64(view, record + 48);
  }
  return { offset, count };
}

/** The sizes in an entry's ZIP64 extra field, in the order the fields that overflowed appear. */
function zip64Sizes(view: DataView, extra: number, length: number, entry: Entry): Entry {
  let { expandedSize, compressedSize, localOffset } = entry;
  for (let at = extra; at + 4 <= extra + length;) {
    const id = view.getUint16(at, true);
    const size = view.getUint16(at + 2, true);
    if (id === 0x0001) {
      let field = at + 4;
      const next = () => {
        if (field + 8 > at + 4 + size) damaged();
        const value = u64(view, field);
        field += 8;
        return value;
      };
      if (expandedSize === FULL32) expandedSize = next();
      if (compressedSize === FULL32) compressedSize = next();
      if (localOffset === FULL32) localOffset = next();
      break;
    }
    at += 4 + size;
  }
  return { ...entry, expandedSize, compressedSize, localOffset };
}

export function readCentralDirectory(bytes: Uint8Array): Entry[] {
  if (bytes.byteLength < 22) damaged();
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const { offset, count } = directoryBounds(view);
  const entries: Entry[] = [];
  const names = new TextDecoder();
  let at = offset;
  for (let i = 0; i < count; i++) {
    if (at + 46 > view.byteLength || view.getUint32(at, true) !== CENTRAL) damaged();
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    if (at + 46 + nameLength + extraLength > view.byteLength) damaged();
    let entry: Entry = {
      name: names.decode(bytes.subarray(at + 46, at + 46 + nameLength)),
      method: view.getUint16(at + 10, true),
      compressedSize: view.getUint32(at + 20, true),
      expandedSize: view.getUint32(at + 24, true),
      localOffset: view.getUint32(at + 42, true),
    };
    if ([entry.compressedSize, entry.expandedSize, entry.localOffset].includes(FULL32)) {
      entry = zip64Sizes(view, at + 46 + nameLength, extraLength, entry);
    }
    entries.push(entry);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

function checkDeclared(entries: readonly Entry[]): void {
  let total = 0;
  for (const entry of entries) {
    total += entry.expandedSize;
    if (entry.expandedSize > MAX_EXPANDED_BYTES || total > MAX_EXPANDED_BYTES) {
      throw new ArchiveBudgetError(EXPANDED_TOO_LARGE_MESSAGE);
    }
    if (
      entry.expandedSize > RATIO_FLOOR_BYTES &&
      entry.expandedSize > Math.max(1, entry.compressedSize) * MAX_RATIO
    ) {
      throw new ArchiveBudgetError(RATIO_TOO_HIGH_MESSAGE);
    }
  }
}

function entryData(bytes: Uint8Array, view: DataView, entry: Entry): Uint8Array {
  const at = entry.localOffset;
  if (at + 30 > view.byteLength || view.getUint32(at, true) !== LOCAL) damaged();
  const start = at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
  const end = start + entry.compressedSize;
  if (end > view.byteLength) damaged();
  return bytes.subarray(start, end);
}

class OverBudget extends Error {}

/**
 * Refuses an archive whose entries would expand past the budget, by their
 * declared sizes and by inflating them; returns when the readers may open it.
 * An archive whose directory cannot be read is refused too, with the reader's
 * own words when it has them: the readers would have to guess at its sizes.
 */
export function checkArchiveBudget(
  bytes: Uint8Array,
  damagedMessage: string = ARCHIVE_DAMAGED_MESSAGE,
): void {
  try {
    checkEntries(bytes);
  } catch (error) {
    if (error instanceof DamagedArchive) throw new ArchiveBudgetError(damagedMessage);
    throw error;
  }
}

function checkEntries(bytes: Uint8Array): void {
  const entries = readCentralDirectory(bytes);
  checkDeclared(entries);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let total = 0;
  for (const entry of entries) {
    if (entry.method !== 8) {
      // Stored entries are their own size; other methods the readers cannot open anyway.
      total += entry.method === 0 ? entry.compressedSize : entry.expandedSize;
      if (total > MAX_EXPANDED_BYTES) throw new ArchiveBudgetError(EXPANDED_TOO_LARGE_MESSAGE);
      continue;
    }
    const data = entryData(bytes, view, entry);
    let expanded = 0;
    const inflater = new Inflate((chunk) => {
      expanded += chunk.length;
      total += chunk.length;
      if (total > MAX_EXPANDED_BYTES) throw new OverBudget();
      // More than the directory declares: the archive is not what it says, and nothing
      // past its word is inflated (the declared sizes are within the budget).
      if (expanded > entry.expandedSize) damaged();
    });
    try {
      if (data.length === 0) inflater.push(data, true);
      for (let i = 0; i < data.length; i += STEP_BYTES) {
        const end = Math.min(data.length, i + STEP_BYTES);
        inflater.push(data.subarray(i, end), end === data.length);
      }
    } catch (error) {
      if (error instanceof OverBudget) throw new ArchiveBudgetError(EXPANDED_TOO_LARGE_MESSAGE);
      if (error instanceof DamagedArchive) throw error;
      // A broken stream is for the reader to report in its own words.
      continue;
    }
  }
}

/** A ZIP archive by its first bytes ("PK\x03\x04", or an empty archive's "PK\x05\x06"). */
export function isZipArchive(bytes: Uint8Array): boolean {
  return (
    bytes.length >= 4 &&
    bytes[0] === 0x50 &&
    bytes[1] === 0x4b &&
    ((bytes[2] === 3 && bytes[3] === 4) || (bytes[2] === 5 && bytes[3] === 6))
  );
}
