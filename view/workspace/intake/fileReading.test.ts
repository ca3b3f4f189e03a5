import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { diffTextPlain } from '../../text/plainDiff';
import { decodeKeepingBytes } from '../../text/encodingDetection';
import { readInputFile } from './fileReading';

// Two files are the same only when their bytes are: `cmp` is the reference.

const dir = mkdtempSync(join(tmpdir(), 'kv-intake-bytes-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function cmpSame(a: Uint8Array, b: Uint8Array): boolean {
  writeFileSync(join(dir, 'a'), a);
  writeFileSync(join(dir, 'b'), b);
  try {
    execFileSync('cmp', ['-s', join(dir, 'a'), join(dir, 'b')]);
    return true;
  } catch {
    return false;
  }
}

const bytes = (...parts: (string | number[])[]) =>
  Uint8Array.from(
    parts.flatMap((part) => (typeof part === 'string' ? [...Buffer.from(part)] : part)),
  );

async function read(content: Uint8Array<ArrayBuffer>, name = 'a.txt') {
  const file = new File([content], name);
  return readInputFile(file, new AbortController().signal);
}

const pairs: [name: string, left: Uint8Array<ArrayBuffer>, right: Uint8Array<ArrayBuffer>][] = [
  ['Latin-1 é against è', bytes('caf', [0xe9], '\n'), bytes('caf', [0xe8], '\n')],
  [
    'a lone continuation byte against another',
    bytes('a', [0x80], 'b\n'),
    bytes('a', [0x81], 'b\n'),
  ],
  [
    'a cut UTF-8 character against a whole one',
    bytes('x', [0xe3, 0x81]),
    bytes('x', [0xe3, 0x81, 0x82]),
  ],
  [
    'Shift_JIS with one bad byte in different places',
    bytes([0x82, 0xa0], 'a', [0x80], '\n'),
    bytes([0x82, 0xa0], [0x80], 'a\n'),
  ],
  [
    'an invalid byte against the replacement character it used to become',
    bytes('q', [0xff]),
    bytes('q\uFFFD'),
  ],
  ['an overlong slash against a slash', bytes([0xc0, 0xaf]), bytes('/')],
  ['the same bad bytes on both sides', bytes('caf', [0xe9], '\n'), bytes('caf', [0xe9], '\n')],
];

describe('intake of bytes that do not decode', () => {
  it.each(pairs)('compares as the bytes do (%s)', async (_name, left, right) => {
    const [a, b] = await Promise.all([read(left), read(right)]);
    const same = cmpSame(left, right);
    expect(a.content === b.content).toBe(same);
    const { stats } = diffTextPlain(a.content, b.content, false);
    expect(stats.added + stats.removed + stats.modified === 0).toBe(same);
  });

  it('still shows well-formed text as it decodes', async () => {
    expect((await read(bytes('日本語\n'))).content).toBe('日本語\n');
    const sjis = await read(bytes([0x93, 0xfa, 0x96, 0x7b], '\n'));
    expect(sjis.content).toBe('日本\n');
    expect(sjis.encoding?.encoding).toBe('shift_jis');
  });

  it('keeps the readable part of a line around a bad byte', async () => {
    const read1 = await read(bytes('caf', [0xe9], ' au lait\n'));
    expect(read1.content).toBe('caf\uDCE9 au lait\n');
  });

  it('keeps a lone surrogate of UTF-16 and an odd last byte apart', () => {
    const lone = decodeKeepingBytes(
      Uint8Array.from([0xff, 0xfe, 0x00, 0xd8, 0x41, 0x00]),
      'utf-16le',
    );
    const other = decodeKeepingBytes(
      Uint8Array.from([0xff, 0xfe, 0x01, 0xd8, 0x41, 0x00]),
      'utf-16le',
    );
    expect(lone).not.toBe(other);
    expect(decodeKeepingBytes(Uint8Array.from([0xff, 0xfe, 0x41, 0x00, 0x42]), 'utf-16le')).toBe(
      'A\uDC42',
    );
  });
});
