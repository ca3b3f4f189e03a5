import { zlibSync } from 'fflate';

// PNG reading and writing for the pixel comparison. A canvas keeps its pixels premultiplied by
// alpha, which rounds away the colour of semi-transparent pixels; reading the file ourselves
// gives the straight RGBA bytes the file holds. The zlib streams are handed in so that the
// window can use its native (de)compression and tests the same code.

export interface RgbaImage {
  readonly width: number;
  readonly height: number;
  /** Straight (not premultiplied) RGBA, row by row. */
  readonly data: Uint8Array;
}

export type ZlibTransform = (bytes: Uint8Array) => Promise<Uint8Array>;

export class PngFormatError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'PngFormatError';
  }
}

const SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
const CHANNELS: Record<number, number> = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
const DEPTHS: Record<number, readonly number[]> = {
  0: [1, 2, 4, 8, 16],
  2: [8, 16],
  3: [1, 2, 4, 8],
  4: [8, 16],
  6: [8, 16],
};
// Adam7 passes: start x, start y, step x, step y.
const ADAM7 = [
  [0, 0, 8, 8],
  [4, 0, 8, 8],
  [0, 4, 4, 8],
  [2, 0, 4, 4],
  [0, 2, 2, 4],
  [1, 0, 2, 2],
  [0, 1, 1, 2],
] as const;

const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

export function isPng(bytes: Uint8Array): boolean {
  return bytes.length >= 8 && SIGNATURE.every((b, i) => bytes[i] === b);
}

const u32 = (b: Uint8Array, at: number) =>
  ((b[at]! << 24) | (b[at + 1]! << 16) | (b[at + 2]! << 8) | b[at + 3]!) >>> 0;

/** Width and height from the header, read before anything is inflated. */
export function readPngSize(bytes: Uint8Array): { width: number; height: number } {
  if (!isPng(bytes) || bytes.length < 33 || u32(bytes, 12) !== 0x49484452) {
    throw new PngFormatError('not a PNG file');
  }
  return { width: u32(bytes, 16), height: u32(bytes, 20) };
}

interface Header {
  width: number;
  height: number;
  depth: number;
  colorType: number;
  interlace: number;
}

function readChunks(bytes: Uint8Array) {
  const { width, height } = readPngSize(bytes);
  const header: Header = {
    width,
    height,
    depth: bytes[24]!,
    colorType: bytes[25]!,
    interlace: bytes[28]!,
  };
  if (width === 0 || height === 0) throw new PngFormatError('empty PNG');
  if (!DEPTHS[header.colorType]?.includes(header.depth)) throw new PngFormatError('bad PNG type');
  if (bytes[26] !== 0 || bytes[27] !== 0 || header.interlace > 1) {
    throw new PngFormatError('unknown PNG method');
  }
  const idat: Uint8Array[] = [];
  let palette: Uint8Array | null = null;
  let transparency: Uint8Array | null = null;
  let at = 8;
  for (;;) {
    if (at + 8 > bytes.length) throw new PngFormatError('truncated PNG');
    const length = u32(bytes, at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (body.length !== length) throw new PngFormatError('truncated PNG');
    if (type === 'IDAT') idat.push(body);
    else if (type === 'PLTE') palette = body;
    else if (type === 'tRNS') transparency = body;
    else if (type === 'IEND') break;
    at += 12 + length;
  }
  if (idat.length === 0) throw new PngFormatError('PNG without image data');
  if (header.colorType === 3 && palette === null) throw new PngFormatError('PNG without palette');
  return { header, idat, palette, transparency };
}

function concat(parts: readonly Uint8Array[]): Uint8Array {
  if (parts.length === 1) return parts[0]!;
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/** Reverses the per-row filters in place; `raw` holds rows of 1 + rowBytes bytes. */
function unfilter(raw: Uint8Array, start: number, rows: number, rowBytes: number, bpp: number) {
  let previous = -1;
  for (let r = 0; r < rows; r++) {
    const line = start + r * (rowBytes + 1);
    const filter = raw[line];
    const cur = line + 1;
    const prev = previous < 0 ? -1 : previous + 1;
    switch (filter) {
      case 0:
        break;
      case 1:
        for (let i = bpp; i < rowBytes; i++)
          raw[cur + i] = (raw[cur + i]! + raw[cur + i - bpp]!) & 255;
        break;
      case 2:
        if (prev >= 0)
          for (let i = 0; i < rowBytes; i++) raw[cur + i] = (raw[cur + i]! + raw[prev + i]!) & 255;
        break;
      case 3:
        for (let i = 0; i < rowBytes; i++) {
          const left = i >= bpp ? raw[cur + i - bpp]! : 0;
          const up = prev >= 0 ? raw[prev + i]! : 0;
          raw[cur + i] = (raw[cur + i]! + ((left + up) >> 1)) & 255;
        }
        break;
      case 4:
        // The first pixel has no left or upper-left neighbour: Paeth falls back to "up".
        for (let i = 0; i < bpp && i < rowBytes; i++) {
          raw[cur + i] = (raw[cur + i]! + (prev >= 0 ? raw[prev + i]! : 0)) & 255;
        }
        if (prev < 0) {
          for (let i = bpp; i < rowBytes; i++)
            raw[cur + i] = (raw[cur + i]! + raw[cur + i - bpp]!) & 255;
          break;
        }
        // One channel at a time, carrying the left and upper-left bytes along: two reads a
        // byte instead of four, in the filter nearly every large photograph uses throughout.
        for (let channel = 0; channel < bpp && channel < rowBytes; channel++) {
          let a = raw[cur + channel]!;
          let c = raw[prev + channel]!;
          for (let i = channel + bpp; i < rowBytes; i += bpp) {
            const b = raw[prev + i]!;
            // Without branches: on a noisy picture which neighbour wins is a coin toss.
            const da = b - c;
            const db = a - c;
            const dc = da + db;
            const pa = (da ^ (da >> 31)) - (da >> 31);
            const pb = (db ^ (db >> 31)) - (db >> 31);
            const pc = (dc ^ (dc >> 31)) - (dc >> 31);
            // −1 where a loses (pa > pb or pa > pc), and where b loses to c (pb > pc).
            const notA = ((pb - pa) | (pc - pa)) >> 31;
            const notB = (pc - pb) >> 31;
            const predictor = (a & ~notA) | (((b & ~notB) | (c & notB)) & notA);
            a = (raw[cur + i]! + predictor) & 255;
            raw[cur + i] = a;
            c = b;
          }
        }
        break;
      default:
        throw new PngFormatError('bad PNG filter');
    }
    previous = line;
  }
}

/** Writes the unfiltered rows of one pass into the RGBA image. */
function expand(
  raw: Uint8Array,
  start: number,
  passWidth: number,
  passHeight: number,
  rowBytes: number,
  place: { x0: number; y0: number; dx: number; dy: number },
  image: Uint8Array,
  width: number,
  h: Header,
  palette: Uint8Array | null,
  trns: Uint8Array | null,
) {
  const { depth, colorType } = h;
  const channels = CHANNELS[colorType]!;
  const wide = depth === 16;
  const maxSample = (1 << depth) - 1;
  const trGrey = trns && colorType === 0 && trns.length >= 2 ? (trns[0]! << 8) | trns[1]! : -1;
  const trRgb =
    trns && colorType === 2 && trns.length >= 6
      ? [(trns[0]! << 8) | trns[1]!, (trns[2]! << 8) | trns[3]!, (trns[4]! << 8) | trns[5]!]
      : null;
  // A word view of the image for the common opaque layout, where the platform is little-endian.
  const words =
    LITTLE_ENDIAN && image.byteOffset % 4 === 0
      ? new Uint32Array(image.buffer, image.byteOffset, image.length >> 2)
      : null;
  for (let y = 0; y < passHeight; y++) {
    const row = start + y * (rowBytes + 1) + 1;
    let out = ((place.y0 + y * place.dy) * width + place.x0) * 4;
    const step = place.dx * 4;
    // The two layouts nearly every file uses, without the per-sample dispatch below.
    if (depth === 8 && colorType === 6 && place.dx === 1) {
      image.set(raw.subarray(row, row + passWidth * 4), out);
      continue;
    }
    if (depth === 8 && colorType === 2 && !trRgb && words !== null && place.dx === 1) {
      // Whole pixels as one little-endian word each: a quarter of the stores.
      for (let x = 0, at = row, word = out >> 2; x < passWidth; x++, word++, at += 3) {
        words[word] = (raw[at]! | (raw[at + 1]! << 8) | (raw[at + 2]! << 16) | 0xff000000) >>> 0;
      }
      continue;
    }
    if (depth === 8 && colorType === 2 && !trRgb) {
      for (let x = 0, at = row; x < passWidth; x++, out += step, at += 3) {
        image[out] = raw[at]!;
        image[out + 1] = raw[at + 1]!;
        image[out + 2] = raw[at + 2]!;
        image[out + 3] = 255;
      }
      continue;
    }
    for (let x = 0; x < passWidth; x++, out += step) {
      if (depth < 8) {
        const bit = x * depth;
        const sample = (raw[row + (bit >> 3)]! >> (8 - depth - (bit & 7))) & maxSample;
        if (colorType === 3) {
          writePalette(image, out, sample, palette!, trns);
        } else {
          const v = Math.round((sample * 255) / maxSample);
          image[out] = v;
          image[out + 1] = v;
          image[out + 2] = v;
          image[out + 3] = sample === trGrey ? 0 : 255;
        }
        continue;
      }
      const at = row + x * channels * (wide ? 2 : 1);
      // 16-bit samples keep their high byte; the transparent key compares whole samples.
      const s = (c: number) => raw[at + c * (wide ? 2 : 1)]!;
      const full = (c: number) => (wide ? (raw[at + c * 2]! << 8) | raw[at + c * 2 + 1]! : s(c));
      switch (colorType) {
        case 0: {
          const v = s(0);
          image[out] = v;
          image[out + 1] = v;
          image[out + 2] = v;
          image[out + 3] = full(0) === trGrey ? 0 : 255;
          break;
        }
        case 2:
          image[out] = s(0);
          image[out + 1] = s(1);
          image[out + 2] = s(2);
          image[out + 3] =
            trRgb && full(0) === trRgb[0] && full(1) === trRgb[1] && full(2) === trRgb[2] ? 0 : 255;
          break;
        case 3:
          writePalette(image, out, s(0), palette!, trns);
          break;
        case 4: {
          const v = s(0);
          image[out] = v;
          image[out + 1] = v;
          image[out + 2] = v;
          image[out + 3] = s(1);
          break;
        }
        default:
          image[out] = s(0);
          image[out + 1] = s(1);
          image[out + 2] = s(2);
          image[out + 3] = s(3);
      }
    }
  }
}

function writePalette(
  image: Uint8Array,
  out: number,
  index: number,
  palette: Uint8Array,
  trns: Uint8Array | null,
) {
  if (index * 3 + 2 >= palette.length) throw new PngFormatError('palette index out of range');
  image[out] = palette[index * 3]!;
  image[out + 1] = palette[index * 3 + 1]!;
  image[out + 2] = palette[index * 3 + 2]!;
  image[out + 3] = trns && index < trns.length ? trns[index]! : 255;
}

/** Decodes a PNG file to straight RGBA. */
export async function decodePng(bytes: Uint8Array, inflate: ZlibTransform): Promise<RgbaImage> {
  const { header, idat, palette, transparency } = readChunks(bytes);
  const { width, height, depth, colorType } = header;
  const bitsPerPixel = CHANNELS[colorType]! * depth;
  const bpp = Math.max(1, bitsPerPixel >> 3);
  const passes =
    header.interlace === 1
      ? ADAM7.map(([x0, y0, dx, dy]) => ({
          x0,
          y0,
          dx,
          dy,
          w: Math.ceil((width - x0) / dx),
          h: Math.ceil((height - y0) / dy),
        })).filter((p) => p.w > 0 && p.h > 0)
      : [{ x0: 0, y0: 0, dx: 1, dy: 1, w: width, h: height }];
  let expected = 0;
  for (const p of passes) expected += p.h * (1 + Math.ceil((p.w * bitsPerPixel) / 8));

  let raw: Uint8Array;
  try {
    raw = await inflate(concat(idat));
  } catch {
    throw new PngFormatError('corrupt PNG data');
  }
  if (raw.length < expected) throw new PngFormatError('truncated PNG data');

  const image = new Uint8Array(width * height * 4);
  let start = 0;
  for (const p of passes) {
    const rowBytes = Math.ceil((p.w * bitsPerPixel) / 8);
    unfilter(raw, start, p.h, rowBytes, bpp);
    expand(raw, start, p.w, p.h, rowBytes, p, image, width, header, palette, transparency);
    start += p.h * (rowBytes + 1);
  }
  return { width, height, data: image };
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes: Uint8Array, start: number, end: number): number {
  let c = 0xffffffff;
  for (let i = start; i < end; i++) c = CRC_TABLE[(c ^ bytes[i]!) & 255]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, body: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + body.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, body.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(body, 8);
  view.setUint32(8 + body.length, crc32(out, 4, 8 + body.length));
  return out;
}

/**
 * An 8-bit palette for an opaque image of at most 256 colours (the difference image: a few
 * dozen greys, red and yellow), so that a quarter of the bytes go through deflate; else null.
 * The indices come as raw rows behind a filter byte of 0, ready for deflate.
 */
function paletteOf(
  data: Uint8Array,
  width: number,
  height: number,
): { palette: Uint8Array; raw: Uint8Array } | null {
  if (!LITTLE_ENDIAN || data.byteOffset % 4 !== 0) return paletteOfBytes(data, width, height);
  const words = new Uint32Array(data.buffer, data.byteOffset, width * height);
  // Index + 1 per RGB colour; 0 for a colour not seen yet.
  const table = new Uint16Array(1 << 24);
  const palette = new Uint8Array(256 * 3);
  const raw = new Uint8Array(height * (width + 1));
  let colours = 0;
  let p = 0;
  for (let y = 0; y < height; y++) {
    let out = y * (width + 1) + 1;
    for (let x = 0; x < width; x++, p++, out++) {
      const word = words[p]!;
      if (word >>> 24 !== 255) return null;
      const key = word & 0xffffff;
      let index = table[key]!;
      if (index === 0) {
        if (colours === 256) return null;
        palette[colours * 3] = key & 255;
        palette[colours * 3 + 1] = (key >>> 8) & 255;
        palette[colours * 3 + 2] = key >>> 16;
        index = ++colours;
        table[key] = index;
      }
      raw[out] = index - 1;
    }
  }
  return { palette: palette.subarray(0, colours * 3), raw };
}

/** The same palette, a byte at a time, for data a 32-bit view cannot read. */
function paletteOfBytes(
  data: Uint8Array,
  width: number,
  height: number,
): { palette: Uint8Array; raw: Uint8Array } | null {
  const pixels = width * height;
  const table = new Uint16Array(1 << 24);
  const palette = new Uint8Array(256 * 3);
  const indices = new Uint8Array(pixels);
  let colours = 0;
  for (let p = 0, at = 0; p < pixels; p++, at += 4) {
    if (data[at + 3] !== 255) return null;
    const key = (data[at]! << 16) | (data[at + 1]! << 8) | data[at + 2]!;
    let index = table[key]!;
    if (index === 0) {
      if (colours === 256) return null;
      palette[colours * 3] = data[at]!;
      palette[colours * 3 + 1] = data[at + 1]!;
      palette[colours * 3 + 2] = data[at + 2]!;
      index = ++colours;
      table[key] = index;
    }
    indices[p] = index - 1;
  }
  return { palette: palette.subarray(0, colours * 3), raw: rows(indices, width, height) };
}

/** Raw image rows, each behind a filter byte of 0 (none). */
function rows(data: Uint8Array, rowBytes: number, height: number): Uint8Array {
  const raw = new Uint8Array(height * (rowBytes + 1));
  for (let y = 0; y < height; y++) {
    raw.set(data.subarray(y * rowBytes, (y + 1) * rowBytes), y * (rowBytes + 1) + 1);
  }
  return raw;
}

/** Encodes straight RGBA as a PNG: 8-bit palette where it fits, else 8-bit RGBA. */
export async function encodePng(image: RgbaImage, deflate: ZlibTransform): Promise<Uint8Array> {
  const { width, height, data } = image;
  const indexed = paletteOf(data, width, height);
  const ihdr = new Uint8Array(13);
  const view = new DataView(ihdr.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  ihdr.set([8, indexed ? 3 : 6, 0, 0, 0], 8);
  const raw = indexed ? indexed.raw : rows(data, width * 4, height);
  return concat([
    new Uint8Array(SIGNATURE),
    chunk('IHDR', ihdr),
    ...(indexed ? [chunk('PLTE', indexed.palette)] : []),
    chunk('IDAT', await deflate(raw)),
    chunk('IEND', new Uint8Array(0)),
  ]);
}

/**
 * Runs the bytes through a compression stream as one write, read back chunk by chunk: the web
 * engine inflates a large image's data in one chunk this way, a third faster than through a
 * response, and that chunk is handed on as it is.
 */
async function throughStream(
  bytes: Uint8Array,
  stream: ReadableWritablePair<Uint8Array<ArrayBuffer>, Uint8Array<ArrayBuffer>>,
): Promise<Uint8Array> {
  const writer = stream.writable.getWriter();
  const written = writer.write(bytes as Uint8Array<ArrayBuffer>).then(() => writer.close());
  // A failure reaches the reader too, which is where it is reported.
  written.catch(() => undefined);
  const reader = stream.readable.getReader();
  const chunks: Uint8Array[] = [];
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    chunks.push(value);
  }
  await written;
  return concat(chunks.length === 0 ? [new Uint8Array(0)] : chunks);
}

/**
 * Fast zlib for the difference image: the lowest level compresses its palette indices about
 * as well as the default at half the time or less.
 */
export const fastDeflate: ZlibTransform = (bytes) => Promise.resolve(zlibSync(bytes, { level: 1 }));

/** zlib through the platform's own compression streams. */
export const nativeInflate: ZlibTransform = (bytes) =>
  throughStream(bytes, new DecompressionStream('deflate'));
export const nativeDeflate: ZlibTransform = (bytes) =>
  throughStream(bytes, new CompressionStream('deflate'));
