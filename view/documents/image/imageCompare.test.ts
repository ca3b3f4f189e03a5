import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import {
  commonCanvas,
  compareImages,
  ImageCompareError,
  LOAD_FAILED_MESSAGE,
  type ImageCodecs,
} from './imageCompare';
import { crc32 } from './imageIntegrity';
import { decodePng, encodePng, fastDeflate, nativeDeflate, nativeInflate } from './pngCodec';

const dir = mkdtempSync(join(tmpdir(), 'kelvorin-png-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const python = (script: string) => execFileSync('/usr/bin/python3', ['-c', script], { cwd: dir });

/** The straight RGBA bytes PIL reads from a file. */
const pilRgba = (name: string) =>
  new Uint8Array(
    python(
      `import sys; from PIL import Image; sys.stdout.buffer.write(Image.open(${JSON.stringify(name)}).convert('RGBA').tobytes())`,
    ),
  );

const codecs: ImageCodecs = {
  inflate: nativeInflate,
  deflate: nativeDeflate,
  openOther: () => Promise.reject(new Error('only PNG here')),
};

const dataUrl = (bytes: Uint8Array) =>
  `data:image/png;base64,${Buffer.from(bytes).toString('base64')}`;
const file = (name: string) => new Uint8Array(readFileSync(join(dir, name)));

describe('reading PNG files', () => {
  // Made by PIL (and interlaced or 16-bit by ImageMagick): every colour type and depth a file may use.
  python(`
from PIL import Image
import random
random.seed(7)
w, h = 13, 7
rgba = Image.new('RGBA', (w, h))
rgba.putdata([(random.randrange(256), random.randrange(256), random.randrange(256), random.randrange(256)) for _ in range(w * h)])
rgba.save('rgba.png')
rgba.putpixel((0, 0), (200, 100, 50, 77))
rgba.save('semi.png')
rgba.convert('RGB').save('rgb.png')
rgba.convert('L').save('grey.png')
rgba.convert('LA').save('grey-alpha.png')
rgba.convert('1').save('bits.png')
pal = rgba.convert('RGB').convert('P', palette=Image.ADAPTIVE, colors=16)
pal.info['transparency'] = 3
pal.save('palette.png', transparency=3)
`);
  execFileSync('convert', [join(dir, 'rgba.png'), '-interlace', 'PNG', join(dir, 'adam7.png')]);
  execFileSync('convert', [join(dir, 'rgba.png'), '-depth', '16', join(dir, 'deep.png')]);

  it.each([
    'semi.png',
    'rgba.png',
    'rgb.png',
    'grey.png',
    'grey-alpha.png',
    'bits.png',
    'palette.png',
    'adam7.png',
    'deep.png',
  ])('%s decodes to the bytes PIL reads', async (name) => {
    const image = await decodePng(file(name), nativeInflate);
    expect([image.width, image.height]).toEqual([13, 7]);
    expect(Buffer.from(image.data).equals(Buffer.from(pilRgba(name)))).toBe(true);
  });

  it('undoes the Paeth filter on noise as PIL does, in every channel layout', async () => {
    // Noise over a gradient: PIL's adaptive filtering picks Paeth for many rows and Sub for most
    // others (the filter bytes are read back below, so the case cannot go stale).
    python(`
from PIL import Image
import random, struct, zlib
random.seed(9)
w, h = 64, 48
im = Image.new('RGBA', (w, h))
im.putdata([(random.randrange(256), (x * 3) % 256, random.randrange(256), random.randrange(256)) for x in range(w * h)])
for name, image in (('filtered-rgba.png', im), ('filtered-rgb.png', im.convert('RGB')), ('filtered-la.png', im.convert('LA'))):
    image.save(name)
    data = open(name, 'rb').read()
    at, idat = 8, b''
    while data[at + 4:at + 8] != b'IEND':
        n = struct.unpack('>I', data[at:at + 4])[0]
        if data[at + 4:at + 8] == b'IDAT': idat += data[at + 8:at + 8 + n]
        at += 12 + n
    raw = zlib.decompress(idat)
    row = 1 + w * {'RGBA': 4, 'RGB': 3, 'LA': 2}[image.mode]
    assert sum(raw[y * row] == 4 for y in range(h)) >= 5, name
`);
    for (const name of ['filtered-rgba.png', 'filtered-rgb.png', 'filtered-la.png']) {
      const image = await decodePng(file(name), nativeInflate);
      expect(Buffer.from(image.data).equals(Buffer.from(pilRgba(name))), name).toBe(true);
    }
  });

  it('keeps a semi-transparent pixel straight, not premultiplied', async () => {
    const image = await decodePng(file('semi.png'), nativeInflate);
    expect(Array.from(image.data.subarray(0, 4))).toEqual([200, 100, 50, 77]);
  });

  it('writes RGBA and palette PNGs that PIL reads back byte for byte', async () => {
    const rgba = await decodePng(file('rgba.png'), nativeInflate);
    const opaque = await decodePng(file('palette.png'), nativeInflate);
    opaque.data.forEach((_, i) => i % 4 === 3 && (opaque.data[i] = 255));
    for (const [image, deflate, type] of [
      [rgba, nativeDeflate, 6],
      [opaque, fastDeflate, 3],
    ] as const) {
      const png = await encodePng(image, deflate);
      expect(png[25]).toBe(type);
      python(
        `open('written.png', 'wb').write(bytes.fromhex('${Buffer.from(png).toString('hex')}'))`,
      );
      expect(Buffer.from(pilRgba('written.png')).equals(Buffer.from(image.data))).toBe(true);
    }
  });
});

describe('comparing two images', () => {
  python(`
from PIL import Image
top = Image.new('RGBA', (100, 100), (30, 120, 200, 255))
top.save('short.png')
tall = Image.new('RGBA', (100, 120), (30, 120, 200, 255))
tall.save('tall.png')
changed = tall.copy()
for x in range(3):
    changed.putpixel((10 + x * 20, 50), (250, 250, 20, 255))
changed.save('three.png')
`);

  it('compares a shorter image against transparent pixels on the common canvas', async () => {
    const result = await compareImages(
      dataUrl(file('short.png')),
      dataUrl(file('tall.png')),
      codecs,
    );
    expect(result).toMatchObject({
      width: 100,
      height: 120,
      totalPixels: 12000,
      mismatchedPixels: 2000,
      sizesMatch: false,
      leftSize: { width: 100, height: 100 },
      rightSize: { width: 100, height: 120 },
    });
    const diff = await decodePng(
      Buffer.from(result.diffDataUrl.split(',')[1]!, 'base64'),
      nativeInflate,
    );
    const at = (x: number, y: number) =>
      Array.from(diff.data.subarray((y * 100 + x) * 4, (y * 100 + x) * 4 + 4));
    expect(at(5, 110)).toEqual([248, 81, 73, 255]);
    expect(at(5, 5)[3]).toBe(255);
  });

  it('counts as many pixels as ImageMagick finds beyond its fuzz', async () => {
    const result = await compareImages(
      dataUrl(file('tall.png')),
      dataUrl(file('three.png')),
      codecs,
    );
    let reference = '';
    try {
      execFileSync('compare', ['-metric', 'AE', '-fuzz', '10%', 'tall.png', 'three.png', 'null:'], {
        cwd: dir,
        stdio: ['ignore', 'ignore', 'pipe'],
      });
    } catch (error) {
      // compare exits 1 when the images differ; its count is on standard error.
      reference = String((error as { stderr: Buffer }).stderr);
    }
    expect(result.mismatchedPixels).toBe(Number.parseFloat(reference));
    expect(result.mismatchedPixels).toBe(3);
    expect(result.percentDifference).toBeCloseTo(0.025, 6);
  });

  it('fails with the load message for a file that is no image', async () => {
    const broken = dataUrl(new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 0, 0]));
    await expect(compareImages(broken, dataUrl(file('tall.png')), codecs)).rejects.toThrow(
      LOAD_FAILED_MESSAGE,
    );
    await expect(compareImages('not a url', dataUrl(file('tall.png')), codecs)).rejects.toThrow(
      LOAD_FAILED_MESSAGE,
    );
  });

  it('accepts 8000 × 8000 pixels and refuses 8001 × 8000 with the sizes in the message', () => {
    expect(commonCanvas({ width: 8000, height: 10 }, { width: 10, height: 8000 })).toEqual({
      width: 8000,
      height: 8000,
    });
    const refuse = () => commonCanvas({ width: 8001, height: 8000 }, { width: 1, height: 1 });
    expect(refuse).toThrow(ImageCompareError);
    expect(refuse).toThrow(
      '画像サイズが大きすぎます (8,001×8,000px)。 64,000,000 ピクセル以下の画像で比較してください。',
    );
    expect(() => commonCanvas({ width: 0, height: 0 }, { width: 0, height: 5 })).toThrow(
      '画像サイズが大きすぎます (0×5px)。',
    );
  });

  it('refuses a header that claims too many pixels before inflating anything', async () => {
    const header = file('tall.png');
    const huge = header.slice();
    new DataView(huge.buffer).setUint32(16, 10000);
    new DataView(huge.buffer).setUint32(20, 8000);
    // A real file with that header carries the header's checksum.
    new DataView(huge.buffer).setUint32(29, crc32(huge, 12, 29));
    await expect(compareImages(dataUrl(huge), dataUrl(header), codecs)).rejects.toThrow(
      '画像サイズが大きすぎます (10,000×8,000px)。 64,000,000 ピクセル以下の画像で比較してください。',
    );
  });
});
