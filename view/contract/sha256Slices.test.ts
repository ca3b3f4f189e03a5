import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { sha256HexAsync, sha256HexInSlices } from './sha256Slices';

const reference = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex');

describe('sha256HexInSlices', () => {
  it.each<[string, string, number]>([
    ['an empty text', '', 7],
    ['ASCII over many slices and block edges', 'abcdefghij'.repeat(97), 13],
    ['multi-byte characters', '比較の行\n'.repeat(50), 5],
    ['surrogate pairs across every slice edge', '😀a😀😀b'.repeat(40), 3],
    ['a text of one slice', 'short', 1 << 19],
  ])('hashes %s as node:crypto does', async (_, text, sliceChars) => {
    expect(await sha256HexInSlices(text, { sliceChars })).toBe(reference(text));
  });

  it('encodes a lone surrogate as U+FFFD, as TextEncoder does', async () => {
    const text = `a\ud800b${'x'.repeat(30)}\udc00`;
    expect(await sha256HexInSlices(text, { sliceChars: 4 })).toBe(
      reference(text.replaceAll('\ud800', '\ufffd').replaceAll('\udc00', '\ufffd')),
    );
  });

  it('gives the event loop back between slices and stops once aborted', async () => {
    const controller = new AbortController();
    let pauses = 0;
    const hashing = sha256HexInSlices('z'.repeat(100), {
      sliceChars: 10,
      signal: controller.signal,
      pause: async () => {
        pauses += 1;
        if (pauses === 3) controller.abort(new Error('stopped'));
      },
    });
    await expect(hashing).rejects.toThrow('stopped');
    expect(pauses).toBe(3);
  });

  it('takes the platform digest where there is one, with the same result', async () => {
    const text = '比較 😀 \ud800'.repeat(1000);
    expect(await sha256HexAsync(text)).toBe(await sha256HexInSlices(text, { sliceChars: 100 }));
    const stop = new AbortController();
    stop.abort(new Error('gone'));
    await expect(sha256HexAsync(text, { signal: stop.signal })).rejects.toThrow('gone');
  });
});
