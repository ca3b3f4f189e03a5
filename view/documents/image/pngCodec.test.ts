import { deflateSync, inflateSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { nativeDeflate, nativeInflate } from './pngCodec';

// Rows of a picture with some noise: compressible, and large enough to come out in pieces.
const picture = Uint8Array.from(
  { length: 3_000_000 },
  (_, i) => (i % 4096) ^ ((i * 2654435761) >>> 28),
);

describe('zlib through the platform streams', () => {
  it.each([
    ['a picture', picture],
    ['one byte', new Uint8Array([7])],
    ['nothing', new Uint8Array(0)],
  ])('%s: inflates what zlib deflated and deflates what zlib inflates', async (_, data) => {
    expect(Buffer.from(await nativeInflate(new Uint8Array(deflateSync(data)))).equals(data)).toBe(
      true,
    );
    expect(inflateSync(await nativeDeflate(data)).equals(data)).toBe(true);
  });

  it('fails on damaged and on cut-off data instead of giving part of it', async () => {
    const packed = new Uint8Array(deflateSync(picture));
    const damaged = packed.slice();
    for (let i = 100; i < 200; i++) damaged[i] = 0xff;
    await expect(nativeInflate(damaged)).rejects.toThrow();
    await expect(nativeInflate(packed.subarray(0, packed.length >> 1))).rejects.toThrow();
  });
});
