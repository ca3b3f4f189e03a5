import { execFileSync } from 'node:child_process';
import { deflateRawSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import {
  decodeSharePayload,
  encodeSharePayload,
  MAX_SHARE_VALUE,
  toBase64Url,
  type SharePayload,
} from './shareCodec';
import { QUERY_FORM_EXPIRY, readShareAtStart } from './shareAtStart';

const payload: SharePayload = {
  leftFilename: '変更前.txt',
  rightFilename: 'after.txt',
  leftContent: '営業時間：10:00〜18:00\n'.repeat(40),
  rightContent: '営業時間：9:00〜18:00\n'.repeat(40),
};

/** Python's zlib with negative window bits: a raw-inflate nobody here wrote. */
function pythonInflate(value: string): string {
  return execFileSync(
    '/usr/bin/python3',
    [
      '-c',
      'import sys,zlib,base64\nv=sys.argv[1]\nv+="="*(-len(v)%4)\nsys.stdout.buffer.write(zlib.decompress(base64.urlsafe_b64decode(v),-15))',
      value,
    ],
    { maxBuffer: 8 << 20 },
  ).toString('utf8');
}

function pythonEncode(json: string): string {
  return execFileSync('/usr/bin/python3', [
    '-c',
    'import sys,zlib,base64\nc=zlib.compressobj(9,zlib.DEFLATED,-15)\nd=c.compress(sys.argv[1].encode())+c.flush()\nprint(base64.urlsafe_b64encode(d).decode().rstrip("="),end="")',
    json,
  ]).toString('utf8');
}

describe('share links', () => {
  it('build a value that Python raw-inflates back to the payload, without padding', () => {
    const value = encodeSharePayload(payload)!;
    expect(value).toMatch(/^[A-Za-z0-9_-]+$/u);
    expect(JSON.parse(pythonInflate(value))).toEqual(payload);
  });

  it('open a value built by Python, and the uncompressed fallback', () => {
    const fromPython = pythonEncode(JSON.stringify({ ...payload, extra: 1 }));
    expect(decodeSharePayload(fromPython)).toEqual(payload);
    const plain = encodeSharePayload(payload, () => {
      throw new Error('no compression');
    })!;
    expect(decodeSharePayload(plain)).toEqual(payload);
  });

  it.each([
    ['a value over 60,000 characters', 'A'.repeat(MAX_SHARE_VALUE + 1)],
    [
      'an inflated payload over 512,000 bytes',
      toBase64Url(
        deflateRawSync(
          Buffer.from(JSON.stringify({ ...payload, leftContent: 'x'.repeat(600_000) })),
        ),
      ),
    ],
    [
      'a payload without all four texts',
      toBase64Url(deflateRawSync(Buffer.from(JSON.stringify({ leftContent: 'a' })))),
    ],
    ['bytes that are neither DEFLATE nor JSON', 'bm90IGpzb24'],
  ])('open nothing for %s', (_, value) => {
    expect(decodeSharePayload(value)).toBeNull();
  });

  it('read the fragment at start, and the query form only before it expires', () => {
    const value = encodeSharePayload(payload)!;
    const fragment = readShareAtStart({ href: `kelvorin://app/index.html#d=${value}` }, 0);
    expect(fragment).toMatchObject({
      kind: 'open',
      form: 'fragment',
      payload,
      cleanedUrl: 'kelvorin://app/index.html',
    });
    const query = `https://x.test/?d=${value}&keep=1`;
    expect(readShareAtStart({ href: query }, QUERY_FORM_EXPIRY - 1)).toMatchObject({
      kind: 'open',
      form: 'query',
    });
    expect(readShareAtStart({ href: query }, QUERY_FORM_EXPIRY)).toEqual({
      kind: 'expired',
      cleanedUrl: 'https://x.test/?keep=1',
    });
    expect(readShareAtStart({ href: 'https://x.test/#d=@@@' }, 0)).toEqual({ kind: 'none' });
  });
});
