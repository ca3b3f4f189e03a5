import { describe, expect, it } from 'vitest';
import {
  ANTI_ALIASING_YELLOW,
  countPixelDifferences,
  DATA_SIZE_MESSAGE,
  DIFF_RED,
  SIZE_MISMATCH_MESSAGE,
} from './pixelDiff';

type Rgba = readonly [number, number, number, number];

function image(width: number, height: number, paint: (x: number, y: number) => Rgba) {
  const bytes = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) bytes.set(paint(x, y), (y * width + x) * 4);
  }
  return bytes;
}
const pixelAt = (bytes: ArrayLike<number>, width: number, x: number, y: number) =>
  Array.from({ length: 4 }, (_, c) => bytes[(y * width + x) * 4 + c]);

const OPTIONS = { threshold: 0.1, alpha: 0.3, includeAntiAliasing: false } as const;

// Black on the left, white on the right, a grey seam in the middle column: the seam pixels sit
// between a darker and a brighter flat area, which is what anti-aliasing looks like.
const BLACK: Rgba = [0, 0, 0, 255];
const WHITE: Rgba = [255, 255, 255, 255];
const GREY: Rgba = [128, 128, 128, 255];
const seam = (centre: Rgba) =>
  image(5, 5, (x, y) => (x < 2 ? BLACK : x > 2 ? WHITE : x === 2 && y === 2 ? centre : GREY));

describe('countPixelDifferences', () => {
  it('gives 0 for identical images and paints their faded grey', () => {
    const pixels = image(3, 2, (x) => (x === 0 ? [200, 100, 50, 255] : [10, 20, 30, 0]));
    const clamped = new Uint8ClampedArray(pixels.length);
    expect(countPixelDifferences(pixels, pixels.slice(), clamped, 3, 2, OPTIONS)).toBe(0);
    // Brightness 124.165…, so 255 + (124.165 − 255) × 0.3 = 215.75; a transparent pixel is white.
    expect(pixelAt(clamped, 3, 0, 1)).toEqual([216, 216, 216, 255]);
    expect(pixelAt(clamped, 3, 2, 0)).toEqual([255, 255, 255, 255]);

    const plain = new Uint8Array(pixels.length);
    countPixelDifferences(new Uint8Array(pixels), new Uint8Array(pixels), plain, 3, 2, OPTIONS);
    expect(pixelAt(plain, 3, 0, 0)).toEqual([215, 215, 215, 255]);
  });

  it('paints an anti-aliased pixel yellow without counting it, unless asked to count it', () => {
    const left = seam(GREY);
    const right = seam(WHITE);
    const output = new Uint8ClampedArray(left.length);
    expect(countPixelDifferences(left, right, output, 5, 5, OPTIONS)).toBe(0);
    expect(pixelAt(output, 5, 2, 2)).toEqual([...ANTI_ALIASING_YELLOW, 255]);

    const counted = new Uint8ClampedArray(left.length);
    const options = { ...OPTIONS, includeAntiAliasing: true };
    expect(countPixelDifferences(left, right, counted, 5, 5, options)).toBe(1);
    expect(pixelAt(counted, 5, 2, 2)).toEqual([...DIFF_RED, 255]);
  });

  it('counts a lone changed pixel in the colour of its sign, the mask leaving the rest alone', () => {
    const flat = image(4, 4, () => GREY);
    const darker = image(4, 4, (x, y) => (x === 1 && y === 2 ? BLACK : GREY));
    const options = {
      ...OPTIONS,
      diffColor: [1, 2, 3],
      diffColorAlt: [9, 8, 7],
      diffMask: true,
    } as const;

    const output = new Uint8ClampedArray(flat.length);
    expect(countPixelDifferences(flat, darker, output, 4, 4, options)).toBe(1);
    // The first image is the brighter one here: the alternative colour.
    expect(pixelAt(output, 4, 1, 2)).toEqual([9, 8, 7, 255]);
    expect(pixelAt(output, 4, 0, 0)).toEqual([0, 0, 0, 0]);

    expect(countPixelDifferences(darker, flat, output, 4, 4, options)).toBe(1);
    expect(pixelAt(output, 4, 1, 2)).toEqual([1, 2, 3, 255]);
  });

  it('ignores changes below the threshold and counts rows missing from the other image', () => {
    const base = image(10, 12, () => [100, 150, 200, 255]);
    const nudged = image(10, 12, () => [102, 150, 200, 255]);
    expect(countPixelDifferences(base, nudged, null, 10, 12, OPTIONS)).toBe(0);

    // A 10 × 10 image on a 10 × 12 canvas: its missing rows are transparent.
    const shorter = image(10, 12, (_x, y) => (y < 10 ? [100, 150, 200, 255] : [0, 0, 0, 0]));
    expect(countPixelDifferences(shorter, base, null, 10, 12, OPTIONS)).toBe(20);
  });

  it('reads inputs that do not start on a 4-byte boundary', () => {
    const backing = new Uint8Array(1 + 16);
    const left = new Uint8Array(backing.buffer, 1, 16).fill(255);
    const right = new Uint8Array(16).fill(255);
    right[4] = 0;
    expect(countPixelDifferences(left, right, null, 2, 2, OPTIONS)).toBe(1);
  });

  it('paints every byte value alike whether the output is written by words or by bytes', () => {
    // Every value in every channel, alphas among them, and a change in one pixel of seven.
    const width = 64;
    const height = 64;
    const left = image(width, height, (x, y) => {
      const i = y * width + x;
      return [i & 255, (i * 7) & 255, (i * 13 + 5) & 255, i % 3 === 0 ? 255 : (i * 31) & 255];
    });
    const right = left.slice();
    for (let i = 0; i < width * height; i += 7) right[i * 4 + 1] = 255 - right[i * 4 + 1]!;
    for (const alpha of [0, 0.3, 1]) {
      const words = new Uint8Array(left.length);
      // Not on a 4-byte boundary: drawn a byte at a time.
      const bytes = new Uint8Array(new ArrayBuffer(left.length + 1), 1, left.length);
      const options = { ...OPTIONS, alpha };
      const a = new Uint8Array(left);
      const b = new Uint8Array(right);
      const counted = countPixelDifferences(a, b, words, width, height, options);
      expect(countPixelDifferences(a, b, bytes, width, height, options)).toBe(counted);
      expect(counted).toBeGreaterThan(0);
      expect(Buffer.from(words).equals(Buffer.from(bytes))).toBe(true);
    }
  });

  it('refuses arrays of different lengths and a length that is not width × height × 4', () => {
    const four = new Uint8Array(16);
    expect(() => countPixelDifferences(four, new Uint8Array(12), null, 2, 2)).toThrow(
      SIZE_MISMATCH_MESSAGE,
    );
    expect(() => countPixelDifferences(four, four, new Uint8Array(4), 2, 2)).toThrow(
      SIZE_MISMATCH_MESSAGE,
    );
    expect(() => countPixelDifferences(four, four, null, 3, 2)).toThrow(DATA_SIZE_MESSAGE);
  });
});
