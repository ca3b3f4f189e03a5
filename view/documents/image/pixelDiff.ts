// Perceptual pixel difference counter: a YIQ colour delta (Kotsarenko and Ramos) with detection
// of anti-aliased pixels (Vyšniauskas). Pure: no DOM, safe to run in a worker.

export type PixelArray = Uint8Array | Uint8ClampedArray;
export type RgbColor = readonly [number, number, number];

export interface PixelDiffOptions {
  /** Colour threshold in 0 … 1; smaller is stricter. */
  threshold?: number;
  /** Blend factor of unchanged pixels in the difference image. */
  alpha?: number;
  /** Count anti-aliased pixels as differences instead of painting them in their own colour. */
  includeAntiAliasing?: boolean;
  diffColor?: RgbColor;
  /** Colour of differences where the first image is the brighter one. */
  diffColorAlt?: RgbColor | null;
  antiAliasingColor?: RgbColor;
  /** Paint only the differences; leave every other output pixel untouched. */
  diffMask?: boolean;
}

export const DIFF_RED: RgbColor = [248, 81, 73];
export const ANTI_ALIASING_YELLOW: RgbColor = [255, 255, 0];
/** The largest value the colour delta can take. */
export const MAX_COLOR_DELTA = 35215;

export const SIZE_MISMATCH_MESSAGE = 'Image sizes do not match.';
export const DATA_SIZE_MESSAGE = 'Image data size does not match width/height.';

function words(bytes: PixelArray): Uint32Array {
  // A 32-bit view needs an aligned offset; copy the rare unaligned input once.
  const aligned = bytes.byteOffset % 4 === 0 ? bytes : new Uint8Array(bytes);
  return new Uint32Array(aligned.buffer, aligned.byteOffset, aligned.byteLength / 4);
}

/**
 * Counts the pixels that differ between two RGBA images of equal size and, when `output` is
 * given, writes the difference image into it.
 */
export function countPixelDifferences(
  left: PixelArray,
  right: PixelArray,
  output: PixelArray | null,
  width: number,
  height: number,
  options: PixelDiffOptions = {},
): number {
  if (left.length !== right.length || (output && output.length !== left.length)) {
    throw new Error(SIZE_MISMATCH_MESSAGE);
  }
  if (left.length !== width * height * 4) throw new Error(DATA_SIZE_MESSAGE);

  const threshold = options.threshold ?? 0.1;
  const alpha = options.alpha ?? 0.3;
  const includeAntiAliasing = options.includeAntiAliasing ?? false;
  const diffColor = options.diffColor ?? DIFF_RED;
  const diffColorAlt = options.diffColorAlt ?? diffColor;
  const antiAliasingColor = options.antiAliasingColor ?? ANTI_ALIASING_YELLOW;
  const diffMask = options.diffMask ?? false;

  const a32 = words(left);
  const b32 = words(right);
  const pixels = width * height;

  // Every pixel is first drawn as unchanged, in one pass with nothing else in it; the few
  // that differ are drawn again below. Words at a time where the output takes plain bytes (a
  // clamped array rounds where plain bytes truncate).
  if (output && !diffMask) {
    const grayOut =
      output instanceof Uint8Array &&
      LITTLE_ENDIAN &&
      output.byteOffset % 4 === 0 &&
      alpha >= 0 &&
      alpha <= 1
        ? new Uint32Array(output.buffer, output.byteOffset, output.length / 4)
        : null;
    if (grayOut) for (let i = 0; i < pixels; i++) grayOut[i] = grayWord(a32[i]!, alpha);
    else for (let i = 0; i < pixels; i++) drawGrayPixel(left, i * 4, alpha, output);
  }

  const maxDelta = MAX_COLOR_DELTA * threshold * threshold;
  let diff = 0;
  for (let index = 0; index < pixels; index++) {
    if (a32[index] === b32[index]) continue;
    const pos = index * 4;
    const delta = colorDelta(left, right, pos, pos, false);
    if (Math.abs(delta) <= maxDelta) continue;
    const y = Math.floor(index / width);
    const x = index - y * width;
    const antiAliased =
      !includeAntiAliasing &&
      (isAntiAliased(left, x, y, width, height, a32, b32) ||
        isAntiAliased(right, x, y, width, height, b32, a32));
    if (antiAliased) {
      if (output && !diffMask) drawPixel(output, pos, antiAliasingColor);
    } else {
      if (output) drawPixel(output, pos, delta < 0 ? diffColorAlt : diffColor);
      diff++;
    }
  }
  return diff;
}

/**
 * Colour delta of pixel `k` of image 1 and pixel `m` of image 2 (byte offsets). Negative when
 * image 1 is the brighter one. Semi-transparent pixels are blended over a background that
 * varies with the position, so a transparent change is not hidden by one fixed backdrop.
 */
export function colorDelta(
  img1: PixelArray,
  img2: PixelArray,
  k: number,
  m: number,
  brightnessOnly: boolean,
): number {
  const r1 = img1[k]!;
  const g1 = img1[k + 1]!;
  const b1 = img1[k + 2]!;
  const a1 = img1[k + 3]!;
  const r2 = img2[m]!;
  const g2 = img2[m + 1]!;
  const b2 = img2[m + 2]!;
  const a2 = img2[m + 3]!;

  let dr = r1 - r2;
  let dg = g1 - g2;
  let db = b1 - b2;
  const da = a1 - a2;
  if (!dr && !dg && !db && !da) return 0;

  if (a1 < 255 || a2 < 255) {
    const rb = 48 + 159 * (k % 2);
    const gb = 48 + 159 * (Math.floor(k / 1.618033988749895) % 2);
    const bb = 48 + 159 * (Math.floor(k / 2.618033988749895) % 2);
    dr = (r1 * a1 - r2 * a2 - rb * da) / 255;
    dg = (g1 * a1 - g2 * a2 - gb * da) / 255;
    db = (b1 * a1 - b2 * a2 - bb * da) / 255;
  }

  const y = dr * 0.29889531 + dg * 0.58662247 + db * 0.11448223;
  if (brightnessOnly) return y;
  const i = dr * 0.59597799 - dg * 0.2741761 - db * 0.32180189;
  const q = dr * 0.21147017 - dg * 0.52261711 + db * 0.31114694;
  const delta = 0.5053 * y * y + 0.299 * i * i + 0.1957 * q * q;
  return y > 0 ? -delta : delta;
}

/** Whether pixel (x1, y1) of `img` looks like an anti-aliasing step between two flat areas. */
function isAntiAliased(
  img: PixelArray,
  x1: number,
  y1: number,
  width: number,
  height: number,
  a32: Uint32Array,
  b32: Uint32Array,
): boolean {
  const x0 = Math.max(x1 - 1, 0);
  const y0 = Math.max(y1 - 1, 0);
  const x2 = Math.min(x1 + 1, width - 1);
  const y2 = Math.min(y1 + 1, height - 1);
  const pos = (y1 * width + x1) * 4;
  let zeroes = x1 === x0 || x1 === x2 || y1 === y0 || y1 === y2 ? 1 : 0;
  let min = 0;
  let max = 0;
  let minX = 0;
  let minY = 0;
  let maxX = 0;
  let maxY = 0;

  for (let x = x0; x <= x2; x++) {
    for (let y = y0; y <= y2; y++) {
      if (x === x1 && y === y1) continue;
      const delta = colorDelta(img, img, pos, (y * width + x) * 4, true);
      if (delta === 0) {
        zeroes++;
        if (zeroes > 2) return false;
      } else if (delta < min) {
        min = delta;
        minX = x;
        minY = y;
      } else if (delta > max) {
        max = delta;
        maxX = x;
        maxY = y;
      }
    }
  }
  if (min === 0 || max === 0) return false;

  return (
    (hasManySiblings(a32, minX, minY, width, height) &&
      hasManySiblings(b32, minX, minY, width, height)) ||
    (hasManySiblings(a32, maxX, maxY, width, height) &&
      hasManySiblings(b32, maxX, maxY, width, height))
  );
}

/** More than two neighbours (the border counting as one) equal to the pixel in all four bytes. */
function hasManySiblings(
  img: Uint32Array,
  x1: number,
  y1: number,
  width: number,
  height: number,
): boolean {
  const x0 = Math.max(x1 - 1, 0);
  const y0 = Math.max(y1 - 1, 0);
  const x2 = Math.min(x1 + 1, width - 1);
  const y2 = Math.min(y1 + 1, height - 1);
  const value = img[y1 * width + x1];
  let zeroes = x1 === x0 || x1 === x2 || y1 === y0 || y1 === y2 ? 1 : 0;
  for (let x = x0; x <= x2; x++) {
    for (let y = y0; y <= y2; y++) {
      if (x === x1 && y === y1) continue;
      if (img[y * width + x] === value) zeroes++;
      if (zeroes > 2) return true;
    }
  }
  return false;
}

function drawPixel(output: PixelArray, pos: number, color: RgbColor): void {
  output[pos] = color[0];
  output[pos + 1] = color[1];
  output[pos + 2] = color[2];
  output[pos + 3] = 255;
}

// The brightness's terms, one table per channel: the same products the sum is made of.
const RED_SHARE = Float64Array.from({ length: 256 }, (_, v) => v * 0.29889531);
const GREEN_SHARE = Float64Array.from({ length: 256 }, (_, v) => v * 0.58662247);
const BLUE_SHARE = Float64Array.from({ length: 256 }, (_, v) => v * 0.11448223);
const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/**
 * The word `drawGrayPixel` writes for a pixel given as a word, both in a little-endian
 * machine's order.
 */
function grayWord(pixel: number, alpha: number): number {
  const brightness =
    RED_SHARE[pixel & 255]! + GREEN_SHARE[(pixel >>> 8) & 255]! + BLUE_SHARE[(pixel >>> 16) & 255]!;
  // Between 0 and 255 for an alpha of 0 … 1, where a byte store truncates just as `| 0` does.
  const value = (255 + ((brightness - 255) * alpha * (pixel >>> 24)) / 255) | 0;
  return (0xff000000 | (value << 16) | (value << 8) | value) >>> 0;
}

function drawGrayPixel(img: PixelArray, pos: number, alpha: number, output: PixelArray): void {
  const brightness =
    img[pos]! * 0.29889531 + img[pos + 1]! * 0.58662247 + img[pos + 2]! * 0.11448223;
  const value = 255 + ((brightness - 255) * alpha * img[pos + 3]!) / 255;
  output[pos] = value;
  output[pos + 1] = value;
  output[pos + 2] = value;
  output[pos + 3] = 255;
}
