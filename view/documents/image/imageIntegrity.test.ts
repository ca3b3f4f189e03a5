import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { compareImages, LOAD_FAILED_MESSAGE, type ImageCodecs } from './imageCompare';
import { BrokenImageError, checkImageFile, crc32, sniffImageFormat } from './imageIntegrity';
import { nativeDeflate, nativeInflate } from './pngCodec';

const dir = mkdtempSync(join(tmpdir(), 'kelvorin-image-integrity-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));
const file = (name: string) => new Uint8Array(readFileSync(join(dir, name)));

// One noisy picture in every format and flavour the intake routes to the image comparison, made
// by PIL (and ImageMagick for the BMP with an old header).
execFileSync(
  '/usr/bin/python3',
  [
    '-c',
    `from PIL import Image
import random
random.seed(3)
img = Image.new('RGB', (64, 48))
img.putdata([(random.randrange(256), (x * 5) % 256, 90) for x in range(64 * 48)])
img.save('plain.png')
img.save('interlaced.png', interlace=1)
img.save('baseline.jpg', quality=90)
img.save('progressive.jpg', quality=90, progressive=True)
img.save('restarts.jpg', quality=90, restart_marker_blocks=2)
img.save('lossy.webp', quality=80)
img.save('lossless.webp', lossless=True)
img.convert('RGBA').save('alpha.webp', quality=80)
img.save('still.gif')
frames = [img.rotate(a) for a in (0, 90, 180)]
frames[0].save('animated.gif', save_all=True, append_images=frames[1:], duration=100, loop=0)
frames[0].save('animated.webp', save_all=True, append_images=frames[1:], duration=100)
img.save('plain.bmp')
img.convert('P', palette=Image.ADAPTIVE, colors=16).save('palette.bmp')`,
  ],
  { cwd: dir },
);
execFileSync('convert', [join(dir, 'plain.png'), `BMP2:${join(dir, 'old.bmp')}`]);

const NAMES = [
  'plain.png',
  'interlaced.png',
  'baseline.jpg',
  'progressive.jpg',
  'restarts.jpg',
  'lossy.webp',
  'lossless.webp',
  'alpha.webp',
  'animated.webp',
  'still.gif',
  'animated.gif',
  'plain.bmp',
  'palette.bmp',
  'old.bmp',
];

/** PIL's verdict: verify() and a full load of every frame, truncated images not tolerated. */
function pilSaysBroken(name: string): boolean {
  const run = spawnSync(
    '/usr/bin/python3',
    [
      '-c',
      `import sys
from PIL import Image, ImageFile
ImageFile.LOAD_TRUNCATED_IMAGES = False
try:
    Image.open(sys.argv[1]).verify()
    im = Image.open(sys.argv[1])
    for i in range(getattr(im, 'n_frames', 1)):
        im.seek(i); im.load()
except Exception:
    sys.exit(3)`,
      name,
    ],
    { cwd: dir },
  );
  return run.status !== 0;
}

/** djpeg's verdict on a JPEG: a failure or a warning that the file ends early. */
function djpegSaysBroken(name: string): boolean {
  const run = spawnSync('djpeg', ['-outfile', '/dev/null', join(dir, name)], { encoding: 'utf8' });
  return run.status !== 0 || /Premature end of JPEG file/u.test(run.stderr);
}

const isBroken = (bytes: Uint8Array) => {
  try {
    checkImageFile(bytes);
    return false;
  } catch (error) {
    if (error instanceof BrokenImageError) return true;
    throw error;
  }
};

describe('telling whole image files from broken ones', () => {
  it.each(NAMES)('%s as written is whole and declares its size', (name) => {
    expect(pilSaysBroken(name)).toBe(false);
    expect(checkImageFile(file(name))).toMatchObject({ width: 64, height: 48 });
  });

  it.each(NAMES)('%s cut short inside its image data is broken, as PIL says', (name) => {
    const whole = file(name);
    for (const share of [0.25, 0.5, 0.75, 0.95]) {
      const cut = `cut-${share}-${name}`;
      writeFileSync(join(dir, cut), whole.subarray(0, Math.floor(whole.length * share)));
      expect(pilSaysBroken(cut), cut).toBe(true);
      if (name.endsWith('.jpg')) expect(djpegSaysBroken(cut), cut).toBe(true);
      expect(isBroken(file(cut)), cut).toBe(true);
    }
  });

  // The last bytes of a PNG or a GIF only close the file (IEND, the trailer); PIL reads the
  // picture without them, but each format requires them, and ImageMagick refuses such a PNG.
  it.each([
    ['plain.png', 1],
    ['plain.png', 12],
    ['still.gif', 1],
    ['baseline.jpg', 2],
    ['progressive.jpg', 1],
    ['lossy.webp', 1],
  ] as const)('%s without its last %i bytes is broken', (name, missing) => {
    const whole = file(name);
    expect(isBroken(whole.subarray(0, whole.length - missing))).toBe(true);
  });

  it('refuses a PNG whose pixels were changed without its checksum, as PIL does', () => {
    const bytes = file('plain.png').slice();
    const idat = Buffer.from(bytes).indexOf('IDAT');
    bytes[idat + 40] = bytes[idat + 40]! ^ 0x55;
    writeFileSync(join(dir, 'flipped.png'), bytes);
    expect(pilSaysBroken('flipped.png')).toBe(true);
    expect(isBroken(bytes)).toBe(true);
  });

  it('refuses a WebP whose RIFF size claims more than the file holds', () => {
    const bytes = file('lossy.webp').slice();
    new DataView(bytes.buffer).setUint32(4, bytes.length, true);
    writeFileSync(join(dir, 'long.webp'), bytes);
    expect(pilSaysBroken('long.webp')).toBe(true);
    expect(isBroken(bytes)).toBe(true);
  });

  it('keeps a JPEG with bytes after its end marker, as djpeg does', () => {
    const whole = file('baseline.jpg');
    const padded = new Uint8Array(whole.length + 100);
    padded.set(whole);
    writeFileSync(join(dir, 'padded.jpg'), padded);
    expect(djpegSaysBroken('padded.jpg')).toBe(false);
    expect(isBroken(padded)).toBe(false);
  });

  it('knows the formats by their first bytes, not by their names', () => {
    expect(sniffImageFormat(file('baseline.jpg'))).toBe('jpeg');
    expect(sniffImageFormat(file('still.gif'))).toBe('gif');
    expect(sniffImageFormat(new TextEncoder().encode('<svg></svg>'))).toBeNull();
    expect(isBroken(new Uint8Array(0))).toBe(true);
  });

  it('computes the CRC-32 that zlib computes', () => {
    const bytes = new Uint8Array(1000).map((_, i) => (i * 37 + (i >> 3)) & 255);
    const zlibCrc = Number(
      execFileSync('/usr/bin/python3', [
        '-c',
        `import zlib; print(zlib.crc32(bytes(((i * 37 + (i >> 3)) & 255) for i in range(1000))))`,
      ]).toString(),
    );
    expect(crc32(bytes)).toBe(zlibCrc);
    for (const end of [0, 1, 7, 8, 9, 999]) {
      expect(crc32(bytes, 0, end)).toBe(crc32(bytes.slice(0, end)));
    }
  });
});

describe('a broken file in the image comparison', () => {
  const codecs: ImageCodecs = {
    inflate: nativeInflate,
    deflate: nativeDeflate,
    // The engine's decoder paints what it read; a stand-in that does the same for any file.
    openOther: () =>
      Promise.resolve({
        width: 64,
        height: 48,
        draw: (w, h) => Promise.resolve(new Uint8Array(w * h * 4)),
      }),
  };
  const url = (bytes: Uint8Array, type: string) =>
    `data:${type};base64,${Buffer.from(bytes).toString('base64')}`;

  it.each([
    ['baseline.jpg', 'image/jpeg'],
    ['plain.png', 'image/png'],
    ['lossy.webp', 'image/webp'],
    ['still.gif', 'image/gif'],
  ])('%s cut to a third gives the load failure, never a count', async (name, type) => {
    const whole = file(name);
    const third = whole.subarray(0, Math.floor(whole.length / 3));
    await expect(compareImages(url(third, type), url(whole, type), codecs)).rejects.toThrow(
      LOAD_FAILED_MESSAGE,
    );
    await expect(compareImages(url(whole, type), url(whole, type), codecs)).resolves.toMatchObject({
      width: 64,
      height: 48,
    });
  });

  it('gives the load failure when the decoder read another size than the header declares', async () => {
    const jpeg = url(file('baseline.jpg'), 'image/jpeg');
    const small: ImageCodecs = {
      ...codecs,
      openOther: () =>
        Promise.resolve({
          width: 64,
          height: 16,
          draw: (w, h) => Promise.resolve(new Uint8Array(w * h * 4)),
        }),
    };
    await expect(compareImages(jpeg, jpeg, small)).rejects.toThrow(LOAD_FAILED_MESSAGE);
  });
});
