// Pairing the files of two folders by their path below the picked folder and
// comparing each pair. Files are read here, a few pairs at a time: two files
// with the same bytes are the same without being decoded; files whose bytes
// differ are decoded as the intake decodes them (encoding detection) and
// compared line by line, and line-ending-only and final-break-only
// differences count as the same only when both texts decoded exactly: a
// replacement character may stand for different bytes on the two sides.

import { decodeWithDetection, decodeWithDetectionExact } from '../../text/encodingDetection';
import { diffTextPlain } from '../../text/plainDiff';
import type {
  FolderCompareEntry,
  FolderComparison,
  FolderEntryStatus,
  FolderFileEntry,
  FolderFileSource,
  FolderSkip,
} from './folderTypes';

const ORDER: readonly FolderEntryStatus[] = ['different', 'left-only', 'right-only', 'same'];
const collator = new Intl.Collator();

/**
 * Pairs read at the same time (two files each: the 16 reads at a time of a
 * folder side), and the bytes they may hold together (one pair always may).
 */
export const COMPARE_READS = 8;
export const COMPARE_BYTES_IN_FLIGHT = 64 * 1024 * 1024;

/** The pairing key: the name without its first path component. */
export function pairingKey(name: string): string {
  const slash = name.indexOf('/');
  return slash < 0 ? name : name.slice(slash + 1);
}

/** A side's files by pairing key; the later of two entries with one key wins, at its own position. */
export function keyedEntries(entries: readonly FolderFileEntry[]): Map<string, FolderFileEntry> {
  const map = new Map<string, FolderFileEntry>();
  for (const entry of entries) {
    const key = pairingKey(entry.name);
    map.delete(key);
    map.set(key, entry);
  }
  return map;
}

/** A file's text as the comparison reads it: decoded as the intake decodes a file. */
export async function folderFileText(source: FolderFileSource): Promise<string> {
  return typeof source === 'string'
    ? source
    : decodeWithDetection(new Uint8Array(await source.arrayBuffer())).text;
}

const bytesAsChars = new TextDecoder('windows-1252');

/**
 * A text that keeps every byte apart, for files that do not decode exactly:
 * UTF-16 as its code units (a string holds a lone surrogate as it is), any
 * other file one character per byte (this decoder maps the 256 bytes to 256
 * different characters). Line breaks stay where they are.
 */
export function byteTrueText(content: Uint8Array | string): string {
  if (typeof content === 'string') return content;
  const le = content[0] === 0xff && content[1] === 0xfe;
  const be = content[0] === 0xfe && content[1] === 0xff;
  if (!le && !be) return bytesAsChars.decode(content);
  const units = new Uint16Array((content.length - 2) >>> 1);
  for (let k = 0; k < units.length; k++) {
    const i = 2 + 2 * k;
    units[k] = le ? content[i]! | (content[i + 1]! << 8) : (content[i]! << 8) | content[i + 1]!;
  }
  let text = '';
  for (let i = 0; i < units.length; i += 8192) {
    text += String.fromCharCode(...units.subarray(i, i + 8192));
  }
  // An odd last byte is kept too, as a character of its own.
  return content.length % 2 === 1 ? text + '\u0000' + String.fromCharCode(content.at(-1)!) : text;
}

const decoded = (content: Uint8Array | string) =>
  typeof content === 'string' ? { text: content, exact: true } : decodeWithDetectionExact(content);

/** Lines of a text as the line comparison counts them (a final break adds none). */
export function lineCount(text: string): number {
  if (text === '') return 0;
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 10) n++;
    else if (c === 13) {
      n++;
      if (text.charCodeAt(i + 1) === 10) i++;
    }
  }
  const last = text.charCodeAt(text.length - 1);
  return last === 10 || last === 13 ? n : n + 1;
}

/**
 * The same count over UTF-8 bytes: line feeds and carriage returns never
 * occur inside a multi-byte sequence, so the bytes give what the text would.
 */
export function lineCountOfBytes(bytes: Uint8Array): number {
  if (bytes.length === 0) return 0;
  let n = 0;
  for (let i = bytes.indexOf(10); i >= 0; i = bytes.indexOf(10, i + 1)) n++;
  for (let i = bytes.indexOf(13); i >= 0; i = bytes.indexOf(13, i + 1)) {
    if (bytes[i + 1] !== 10) n++;
  }
  const last = bytes[bytes.length - 1];
  return last === 10 || last === 13 ? n : n + 1;
}

/** Byte equality, four bytes at a step where both buffers allow it. */
export function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let i = 0;
  if (a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
    const words = a.length >>> 2;
    const wa = new Uint32Array(a.buffer, a.byteOffset, words);
    const wb = new Uint32Array(b.buffer, b.byteOffset, words);
    for (; i < words; i++) if (wa[i] !== wb[i]) return false;
    i = words * 4;
  }
  for (; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function sameRow(name: string, total: number): FolderCompareEntry {
  return {
    name,
    status: 'same',
    stats: { added: 0, removed: 0, modified: 0, unchanged: total, total },
    previewStart: { left: 1, right: 1 },
  };
}

/**
 * Two texts compared line by line; `exact` false says the texts may hold
 * stand-ins for bytes that differ, so no difference left unseen (a line
 * ending, a final break, a replacement character) may call them the same.
 */
export function compareEntry(
  name: string,
  left: string,
  right: string,
  exact = true,
): FolderCompareEntry {
  // Identical files, most of a folder, need no alignment.
  if (left === right && exact) return sameRow(name, lineCount(left));
  const { lines, stats } = diffTextPlain(left, right, false);
  const first = lines.find((row) => row.type !== 'equal');
  const status = stats.added + stats.removed + stats.modified > 0 || !exact ? 'different' : 'same';
  return {
    name,
    status,
    stats,
    previewStart: { left: first?.leftLineNo ?? 1, right: first?.rightLineNo ?? 1 },
  };
}

/** Two files' contents, bytes where they are files, compared as the line comparison sees them. */
export function compareContents(
  name: string,
  left: Uint8Array | string,
  right: Uint8Array | string,
): FolderCompareEntry {
  if (typeof left !== 'string' && typeof right !== 'string' && sameBytes(left, right)) {
    return sameRow(name, lineCountOfBytes(left));
  }
  const a = decoded(left);
  const b = decoded(right);
  if (a.exact && b.exact) return compareEntry(name, a.text, b.text);
  // Replacement characters may stand for different bytes: the lines are
  // compared by their bytes instead, and the pair is never the same.
  return compareEntry(name, byteTrueText(left), byteTrueText(right), false);
}

async function contentOf(source: FolderFileSource): Promise<Uint8Array | string> {
  return typeof source === 'string' ? source : new Uint8Array(await source.arrayBuffer());
}

/** Bytes that may be in memory at once; a single request larger than all of them still goes. */
function byteBudget(limit: number) {
  let used = 0;
  const waiting: (() => void)[] = [];
  return {
    async take(bytes: number): Promise<void> {
      while (used > 0 && used + bytes > limit) await new Promise<void>((r) => waiting.push(r));
      used += bytes;
    },
    give(bytes: number): void {
      used -= bytes;
      for (const wake of waiting.splice(0)) wake();
    },
  };
}

export class FolderCompareCancelled extends Error {
  constructor() {
    super('フォルダ比較は取り消されました');
  }
}

export interface FolderCompareOptions {
  readonly onProgress?: (done: number, total: number) => void;
  readonly isCancelled?: () => boolean;
}

export async function compareFolders(
  leftFiles: readonly FolderFileEntry[],
  rightFiles: readonly FolderFileEntry[],
  options: FolderCompareOptions = {},
): Promise<FolderComparison> {
  const { onProgress = () => undefined, isCancelled = () => false } = options;
  const left = keyedEntries(leftFiles);
  const right = keyedEntries(rightFiles);
  const keys = [...left.keys(), ...[...right.keys()].filter((k) => !left.has(k))];
  const total = keys.length;
  let done = 0;
  onProgress(0, total);
  const rows: FolderCompareEntry[] = [];
  const unreadable = { left: [] as FolderSkip[], right: [] as FolderSkip[] };
  const paired: string[] = [];
  for (const key of keys) {
    const inLeft = left.has(key);
    const inRight = right.has(key);
    if (inLeft && inRight) paired.push(key);
    else {
      rows.push({ name: key, status: inLeft ? 'left-only' : 'right-only' });
      onProgress(++done, total);
    }
  }

  const budget = byteBudget(COMPARE_BYTES_IN_FLIGHT);
  let cursor = 0;
  const reader = async () => {
    while (cursor < paired.length) {
      if (isCancelled()) throw new FolderCompareCancelled();
      const key = paired[cursor++]!;
      const l = left.get(key)!;
      const r = right.get(key)!;
      const bytes = l.size + r.size;
      await budget.take(bytes);
      try {
        const [a, b] = await Promise.allSettled([contentOf(l.source), contentOf(r.source)]);
        if (a.status === 'fulfilled' && b.status === 'fulfilled') {
          rows.push(compareContents(key, a.value, b.value));
        } else {
          // A file that changed or went since it was picked is left out of its side.
          if (a.status === 'rejected') unreadable.left.push({ path: l.path, reason: 'unreadable' });
          if (b.status === 'rejected')
            unreadable.right.push({ path: r.path, reason: 'unreadable' });
          if (a.status === 'fulfilled') rows.push({ name: key, status: 'left-only' });
          if (b.status === 'fulfilled') rows.push({ name: key, status: 'right-only' });
        }
      } finally {
        budget.give(bytes);
      }
      onProgress(++done, total);
    }
  };
  await Promise.all(Array.from({ length: Math.min(COMPARE_READS, paired.length) }, reader));
  if (isCancelled()) throw new FolderCompareCancelled();
  const byPath = (a: FolderSkip, b: FolderSkip) => collator.compare(a.path, b.path);
  return {
    entries: rows.sort(
      (a, b) =>
        ORDER.indexOf(a.status) - ORDER.indexOf(b.status) || collator.compare(a.name, b.name),
    ),
    unreadable: { left: unreadable.left.sort(byPath), right: unreadable.right.sort(byPath) },
  };
}

export function folderProgressPercent(done: number, total: number): number {
  return total === 0 ? 0 : Math.min(99, Math.floor((done / total) * 99));
}
