import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { bytesToHex, sha256Digest, sha256Hex, utf8Bytes } from './sha256';

describe('sha256Hex', () => {
  it.each([
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
    ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
    [
      'abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq',
      '248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1',
    ],
    [
      'abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu',
      'cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1',
    ],
  ])('hashes the standard vector %j', (text, hex) => {
    expect(sha256Hex(text)).toEqual({ algorithm: 'sha256', value: hex });
  });

  it('hashes a million times "a"', () => {
    expect(sha256Hex('a'.repeat(1_000_000)).value).toBe(
      'cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0',
    );
  });

  it('hashes a text as its UTF-8 bytes', () => {
    const text = '比較 😀';
    expect(sha256Hex(text)).toEqual(sha256Hex(utf8Bytes(text)));
    expect(sha256Hex(text).value).toBe(createHash('sha256').update(text, 'utf8').digest('hex'));
  });

  it('agrees with an independent implementation on every length around the block boundaries', () => {
    let seed = 7;
    for (let length = 0; length <= 300; length += 1) {
      const bytes = new Uint8Array(length);
      for (let i = 0; i < length; i += 1) {
        seed = (seed * 1664525 + 1013904223) >>> 0;
        bytes[i] = seed >>> 24;
      }
      expect(bytesToHex(sha256Digest(bytes))).toBe(
        createHash('sha256').update(bytes).digest('hex'),
      );
    }
  });

  it('accepts an ArrayBuffer', () => {
    const bytes = utf8Bytes('abc');
    expect(sha256Hex(bytes.slice().buffer).value).toBe(sha256Hex('abc').value);
  });
});
