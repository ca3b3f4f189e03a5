import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { constants, deflateRawSync, inflateRawSync } from 'node:zlib';
import { deflateSync, zipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import {
  ARCHIVE_DAMAGED_MESSAGE,
  checkArchiveBudget,
  EXPANDED_TOO_LARGE_MESSAGE,
  MAX_EXPANDED_BYTES,
  RATIO_TOO_HIGH_MESSAGE,
  readCentralDirectory,
} from './archiveBudget';

const MIB = 1024 * 1024;

/**
 * Raw DEFLATE of `megabytes` MiB of zero bytes, at once: one megabyte
 * compressed with a sync flush is a run of whole blocks that refers only to
 * itself, so the stream is that run repeated and an empty final block.
 */
function deflatedZeros(megabytes: number): Uint8Array {
  const piece = deflateRawSync(Buffer.alloc(MIB), { finishFlush: constants.Z_SYNC_FLUSH });
  const stream = Buffer.concat([...Array<Buffer>(megabytes).fill(piece), Buffer.from([3, 0])]);
  // zlib reads it back to the size intended.
  expect(inflateRawSync(Buffer.concat([piece, piece, Buffer.from([3, 0])])).length).toBe(2 * MIB);
  return stream;
}

interface RawEntry {
  readonly name: string;
  readonly data: Uint8Array;
  readonly method: number;
  /** What the directory says the entry expands to, true or not. */
  readonly declared: number;
}

/** A ZIP archive written field by field, so that its directory can say anything. */
function archiveOf(entries: readonly RawEntry[]): Uint8Array {
  const chunks: Uint8Array[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  const enc = new TextEncoder();
  for (const e of entries) {
    const name = enc.encode(e.name);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(8, e.method, true);
    local.setUint32(18, e.data.length, true);
    local.setUint32(22, e.declared, true);
    local.setUint16(26, name.length, true);
    chunks.push(new Uint8Array(local.buffer), name, e.data);
    const dir = new DataView(new ArrayBuffer(46));
    dir.setUint32(0, 0x02014b50, true);
    dir.setUint16(10, e.method, true);
    dir.setUint32(20, e.data.length, true);
    dir.setUint32(24, e.declared, true);
    dir.setUint16(28, name.length, true);
    dir.setUint32(42, offset, true);
    central.push(new Uint8Array(dir.buffer), name);
    offset += 30 + name.length + e.data.length;
  }
  const dirSize = central.reduce((n, c) => n + c.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, dirSize, true);
  end.setUint32(16, offset, true);
  const all = [...chunks, ...central, new Uint8Array(end.buffer)];
  const out = new Uint8Array(all.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of all) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

const refusal = (bytes: Uint8Array) => {
  try {
    checkArchiveBudget(bytes);
    return null;
  } catch (error) {
    return (error as Error).message;
  }
};

describe('the memory budget of ZIP readers', () => {
  it('names the limit in its message', () => {
    expect(EXPANDED_TOO_LARGE_MESSAGE).toBe(
      '展開後のサイズが上限（256 MiB）を超えるため読み込みません',
    );
  });

  it('lets an ordinary office archive through and reads its directory as unzip lists it', () => {
    const xml = new TextEncoder().encode('<sheet>' + '<c>値</c>'.repeat(20000) + '</sheet>');
    const bytes = zipSync({ 'xl/worksheets/sheet1.xml': xml, '[Content_Types].xml': xml });
    expect(refusal(bytes)).toBeNull();
    const dir = mkdtempSync(join(tmpdir(), 'archive-budget-'));
    writeFileSync(join(dir, 'a.zip'), bytes);
    // unzip -Z -l: the expanded size is the 4th column, the name the last.
    const listed = execFileSync('unzip', ['-Z', '-l', join(dir, 'a.zip')], { encoding: 'utf8' })
      .split('\n')
      .filter((l) => /^-/u.test(l))
      .map((l) => {
        const cols = l.trim().split(/\s+/u);
        return { name: cols.at(-1), size: Number(cols[3]) };
      });
    expect(
      readCentralDirectory(bytes).map((e) => ({ name: e.name, size: e.expandedSize })),
    ).toEqual(listed);
  });

  it.each([
    [
      'one entry declared past the budget',
      [{ name: 'big.xml', method: 8, data: deflateSync(new Uint8Array(10)), declared: 300 * MIB }],
      EXPANDED_TOO_LARGE_MESSAGE,
    ],
    [
      'entries that pass only one by one',
      [0, 1, 2].map((i) => ({
        name: `part${i}.bin`,
        method: 8,
        data: new Uint8Array(MIB),
        declared: 100 * MIB,
      })),
      EXPANDED_TOO_LARGE_MESSAGE,
    ],
    [
      'an entry that claims to expand a thousandfold',
      [{ name: 'x.xml', method: 8, data: new Uint8Array(64 * 1024), declared: 64 * MIB }],
      RATIO_TOO_HIGH_MESSAGE,
    ],
  ])('refuses %s before inflating anything', (_, entries, message) => {
    expect(refusal(archiveOf(entries))).toBe(message);
  });

  it('stops inflating an entry that expands past what the directory declares', () => {
    const data = deflatedZeros(MAX_EXPANDED_BYTES / MIB + 1);
    const bytes = archiveOf([{ name: 'xl/sharedStrings.xml', method: 8, data, declared: 1000 }]);
    expect(refusal(bytes)).toBe(ARCHIVE_DAMAGED_MESSAGE);
  });

  it('refuses a real thousandfold entry, declared as it is, by its ratio', () => {
    const data = deflatedZeros(32);
    expect(refusal(archiveOf([{ name: 'z.xml', method: 8, data, declared: 32 * MIB }]))).toBe(
      RATIO_TOO_HIGH_MESSAGE,
    );
  });

  it('lets a compressible entry within the ratio through once inflated to its declared size', () => {
    const text = new TextEncoder().encode('<row><c>1</c></row>\n'.repeat(200_000));
    const bytes = zipSync({ 'xl/worksheets/sheet1.xml': text });
    expect(refusal(bytes)).toBeNull();
  });

  it.each([
    ['bytes that are no archive', new Uint8Array(100)],
    ['an archive cut short', zipSync({ 'a.txt': new Uint8Array(100) }).subarray(0, 60)],
  ])("says the directory cannot be read for %s, in the reader's words when given", (_, bytes) => {
    expect(refusal(bytes)).toBe(ARCHIVE_DAMAGED_MESSAGE);
    expect(() => checkArchiveBudget(bytes, '読めません')).toThrow('読めません');
  });

  it('reads a directory written by the zip tool with its ZIP64 records', () => {
    const dir = mkdtempSync(join(tmpdir(), 'archive-budget-'));
    writeFileSync(join(dir, 'in.txt'), 'x'.repeat(5000));
    // "-fz" forces ZIP64 extensions even for a small file.
    execFileSync('zip', ['-q', '-fz', join(dir, 'z.zip'), 'in.txt'], { cwd: dir });
    const bytes = new Uint8Array(readFileSync(join(dir, 'z.zip')));
    expect(readCentralDirectory(bytes)).toMatchObject([{ name: 'in.txt', expandedSize: 5000 }]);
    expect(refusal(bytes)).toBeNull();
  });
});
