// Whether an image file is whole, told from its own structure before any decoder sees it. The
// engine's decoders paint what they could read of a file that ends early (the top of a JPEG,
// the first rows of a PNG) and report success, so a cut-off copy would be compared as if it
// were an image with grey or transparent rows. Each format records where it ends: a JPEG's
// end-of-image marker after its scans, a PNG's IEND after chunks with checksums, a WebP's RIFF
// size, a GIF's trailer after its blocks, a BMP's pixel array.

export type ImageFormat = 'png' | 'jpeg' | 'webp' | 'gif' | 'bmp';

export interface CheckedImage {
  readonly format: ImageFormat;
  /** The size the file's header declares. */
  readonly width: number;
  readonly height: number;
}

/** The file is cut short or fails one of its format's checks; the reason is for developers. */
export class BrokenImageError extends Error {
  constructor(reason: string) {
    super(reason);
    this.name = 'BrokenImageError';
  }
}

const fail = (reason: string): never => {
  throw new BrokenImageError(reason);
};

const u16be = (b: Uint8Array, at: number) => (b[at]! << 8) | b[at + 1]!;
const u16le = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8);
const u32be = (b: Uint8Array, at: number) =>
  ((b[at]! << 24) | (b[at + 1]! << 16) | (b[at + 2]! << 8) | b[at + 3]!) >>> 0;
const u32le = (b: Uint8Array, at: number) =>
  (b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16) | (b[at + 3]! << 24)) >>> 0;
const i32le = (b: Uint8Array, at: number) =>
  b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16) | (b[at + 3]! << 24);
const ascii = (b: Uint8Array, at: number, text: string) =>
  b.length >= at + text.length && [...text].every((c, i) => b[at + i] === c.charCodeAt(0));

/** The format by the file's first bytes, whatever its name says; null for none of ours. */
export function sniffImageFormat(bytes: Uint8Array): ImageFormat | null {
  if (ascii(bytes, 0, '\x89PNG\r\n\x1a\n')) return 'png';
  if (bytes[0] === 0xff && bytes[1] === 0xd8) return 'jpeg';
  if (ascii(bytes, 0, 'RIFF') && ascii(bytes, 8, 'WEBP')) return 'webp';
  if (ascii(bytes, 0, 'GIF87a') || ascii(bytes, 0, 'GIF89a')) return 'gif';
  if (ascii(bytes, 0, 'BM')) return 'bmp';
  return null;
}

// CRC-32 eight bytes at a time: the chunks of a large PNG are tens of megabytes, and the
// byte-wise loop would add a noticeable share to the comparison.
const CRC_TABLES = (() => {
  const tables = new Uint32Array(8 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tables[n] = c >>> 0;
  }
  for (let n = 0; n < 256; n++) {
    let c = tables[n]!;
    for (let t = 1; t < 8; t++) {
      c = tables[c & 255]! ^ (c >>> 8);
      tables[t * 256 + n] = c;
    }
  }
  return tables;
})();

/** CRC-32 (as in PNG and zlib) of `bytes[start, end)`. */
export function crc32(bytes: Uint8Array, start = 0, end = bytes.length): number {
  const t = CRC_TABLES;
  let c = 0xffffffff;
  let i = start;
  for (; i + 8 <= end; i += 8) {
    const a =
      c ^ (bytes[i]! | (bytes[i + 1]! << 8) | (bytes[i + 2]! << 16) | (bytes[i + 3]! << 24));
    const b = bytes[i + 4]! | (bytes[i + 5]! << 8) | (bytes[i + 6]! << 16) | (bytes[i + 7]! << 24);
    c =
      t[1792 + (a & 255)]! ^
      t[1536 + ((a >>> 8) & 255)]! ^
      t[1280 + ((a >>> 16) & 255)]! ^
      t[1024 + (a >>> 24)]! ^
      t[768 + (b & 255)]! ^
      t[512 + ((b >>> 8) & 255)]! ^
      t[256 + ((b >>> 16) & 255)]! ^
      t[b >>> 24]!;
  }
  for (; i < end; i++) c = t[(c ^ bytes[i]!) & 255]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function checkPng(b: Uint8Array): CheckedImage {
  let at = 8;
  let first = true;
  let width = 0;
  let height = 0;
  let imageData = false;
  for (;;) {
    if (at + 12 > b.length) fail('PNG ends before its IEND chunk');
    const length = u32be(b, at);
    const end = at + 8 + length;
    if (length > 0x7fffffff || end + 4 > b.length) fail('PNG chunk runs past the end of the file');
    if (crc32(b, at + 4, end) !== u32be(b, end)) fail('PNG chunk fails its CRC');
    const type = String.fromCharCode(b[at + 4]!, b[at + 5]!, b[at + 6]!, b[at + 7]!);
    if (first !== (type === 'IHDR')) fail('PNG does not begin with IHDR');
    if (type === 'IHDR') {
      if (length !== 13) fail('PNG header of the wrong size');
      width = u32be(b, at + 8);
      height = u32be(b, at + 12);
    } else if (type === 'IDAT') {
      imageData = true;
    } else if (type === 'IEND') {
      if (!imageData) fail('PNG without image data');
      return { format: 'png', width, height };
    }
    first = false;
    at = end + 4;
  }
}

function isFrameMarker(marker: number): boolean {
  return marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
}

/** Walks the entropy-coded data of a scan; returns the offset of the marker that ends it. */
function skipScan(b: Uint8Array, from: number): number {
  let at = from;
  for (;;) {
    const ff = b.indexOf(0xff, at);
    if (ff < 0 || ff + 1 >= b.length) fail('JPEG ends inside a scan');
    const next = b[ff + 1]!;
    // A stuffed zero byte and the restart markers belong to the scan; 0xFF may pad before a marker.
    if (next === 0x00 || (next >= 0xd0 && next <= 0xd7)) at = ff + 2;
    else if (next === 0xff) at = ff + 1;
    else return ff;
  }
}

function checkJpeg(b: Uint8Array): CheckedImage {
  let at = 2;
  let width = 0;
  let height = 0;
  let scans = 0;
  for (;;) {
    // Stray bytes between segments are tolerated by every decoder (with a warning); skip them.
    const ff = b.indexOf(0xff, at);
    if (ff < 0) fail('JPEG ends without its end-of-image marker');
    at = ff;
    while (at < b.length && b[at] === 0xff) at++;
    if (at >= b.length) fail('JPEG ends without its end-of-image marker');
    const marker = b[at++]!;
    if (marker === 0xd9) {
      if (width === 0 || scans === 0) fail('JPEG without a frame or a scan');
      return { format: 'jpeg', width, height };
    }
    if ((marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) continue;
    if (marker === 0xd8 || marker === 0x00) fail('JPEG marker out of place');
    if (at + 2 > b.length) fail('JPEG ends inside a segment');
    const length = u16be(b, at);
    if (length < 2 || at + length > b.length) fail('JPEG segment runs past the end of the file');
    if (isFrameMarker(marker)) {
      if (length < 8) fail('JPEG frame header too short');
      height = u16be(b, at + 3);
      width = u16be(b, at + 5);
      if (width === 0) fail('JPEG frame without a width');
    }
    at += length;
    if (marker === 0xda) {
      if (width === 0) fail('JPEG scan before its frame header');
      scans++;
      at = skipScan(b, at);
    }
  }
}

function checkWebp(b: Uint8Array): CheckedImage {
  const riffSize = u32le(b, 4);
  const end = 8 + riffSize;
  if (riffSize < 4 || end > b.length) fail('WebP shorter than its RIFF size');
  let at = 12;
  let width = 0;
  let height = 0;
  let bitstream = false;
  while (at < end) {
    if (at + 8 > end) fail('WebP chunk header cut short');
    const type = String.fromCharCode(b[at]!, b[at + 1]!, b[at + 2]!, b[at + 3]!);
    const size = u32le(b, at + 4);
    const body = at + 8;
    if (body + size > end) fail('WebP chunk runs past the RIFF size');
    if (type === 'VP8X' && size >= 10) {
      width = 1 + (b[body + 4]! | (b[body + 5]! << 8) | (b[body + 6]! << 16));
      height = 1 + (b[body + 7]! | (b[body + 8]! << 8) | (b[body + 9]! << 16));
    } else if (type === 'VP8 ') {
      if (size < 10) fail('VP8 frame header cut short');
      const tag = b[body]! | (b[body + 1]! << 8) | (b[body + 2]! << 16);
      const firstPartition = (tag >>> 5) & 0x7ffff;
      if (tag & 1 || b[body + 3] !== 0x9d || b[body + 4] !== 0x01 || b[body + 5] !== 0x2a) {
        fail('VP8 frame is not a key frame');
      }
      if (10 + firstPartition > size) fail('VP8 first partition runs past its chunk');
      if (width === 0) {
        width = u16le(b, body + 6) & 0x3fff;
        height = u16le(b, body + 8) & 0x3fff;
      }
      bitstream = true;
    } else if (type === 'VP8L') {
      if (size < 5 || b[body] !== 0x2f) fail('VP8L stream without its signature');
      if (width === 0) {
        const bits = u32le(b, body + 1);
        width = (bits & 0x3fff) + 1;
        height = ((bits >>> 14) & 0x3fff) + 1;
      }
      bitstream = true;
    } else if (type === 'ANMF') {
      bitstream = true;
    }
    at = body + size + (size & 1);
  }
  if (!bitstream) fail('WebP without an image');
  return { format: 'webp', width, height };
}

/** Skips a chain of GIF data sub-blocks; returns the offset after its terminator. */
function skipSubBlocks(b: Uint8Array, from: number): number {
  let at = from;
  for (;;) {
    if (at >= b.length) fail('GIF ends inside a block');
    const size = b[at]!;
    at += 1 + size;
    if (size === 0) return at;
  }
}

function checkGif(b: Uint8Array): CheckedImage {
  if (b.length < 13) fail('GIF header cut short');
  const width = u16le(b, 6);
  const height = u16le(b, 8);
  const flags = b[10]!;
  let at = 13 + (flags & 0x80 ? 3 << ((flags & 7) + 1) : 0);
  let images = 0;
  for (;;) {
    if (at >= b.length) fail('GIF ends without its trailer');
    const introducer = b[at++]!;
    if (introducer === 0x3b) {
      if (images === 0) fail('GIF without an image');
      return { format: 'gif', width, height };
    }
    if (introducer === 0x21) {
      at = skipSubBlocks(b, at + 1);
    } else if (introducer === 0x2c) {
      if (at + 10 > b.length) fail('GIF image descriptor cut short');
      const local = b[at + 8]!;
      at += 9 + (local & 0x80 ? 3 << ((local & 7) + 1) : 0);
      if (at >= b.length) fail('GIF ends before its image data');
      const minimumCodeSize = b[at]!;
      if (minimumCodeSize < 1 || minimumCodeSize > 11)
        fail('GIF image data of an unknown code size');
      at = skipSubBlocks(b, at + 1);
      images++;
    } else {
      fail('GIF block of an unknown kind');
    }
  }
}

function checkBmp(b: Uint8Array): CheckedImage {
  if (b.length < 26) fail('BMP header cut short');
  const offset = u32le(b, 10);
  const headerSize = u32le(b, 14);
  let width: number;
  let height: number;
  let bitsPerPixel: number;
  let compression = 0;
  let imageSize = 0;
  if (headerSize === 12) {
    width = u16le(b, 18);
    height = u16le(b, 20);
    bitsPerPixel = u16le(b, 24);
  } else {
    if (headerSize < 40 || b.length < 14 + 40) fail('BMP header cut short');
    width = i32le(b, 18);
    height = Math.abs(i32le(b, 22));
    bitsPerPixel = u16le(b, 28);
    compression = u32le(b, 30);
    imageSize = u32le(b, 34);
  }
  if (width <= 0 || height === 0 || bitsPerPixel === 0) fail('BMP without a size');
  // Uncompressed rows (plain or with bit fields) are padded to four bytes; packed data says its size.
  const uncompressed = compression === 0 || compression === 3 || compression === 6;
  const pixelBytes = uncompressed
    ? Math.floor((width * bitsPerPixel + 31) / 32) * 4 * height
    : imageSize;
  if (pixelBytes === 0 && !uncompressed) fail('BMP packed data without its size');
  if (offset + pixelBytes > b.length) fail('BMP pixel data cut short');
  return { format: 'bmp', width, height };
}

/**
 * Checks that the file is a whole image of one of the formats read here and gives the size its
 * header declares; throws `BrokenImageError` otherwise (also for a format it does not know).
 */
export function checkImageFile(bytes: Uint8Array): CheckedImage {
  switch (sniffImageFormat(bytes)) {
    case 'png':
      return checkPng(bytes);
    case 'jpeg':
      return checkJpeg(bytes);
    case 'webp':
      return checkWebp(bytes);
    case 'gif':
      return checkGif(bytes);
    case 'bmp':
      return checkBmp(bytes);
    default:
      return fail('not an image format this program reads');
  }
}
