// Comparing two images given as data URLs: decode both to straight RGBA on a common canvas of
// the larger width and the larger height, count the differing pixels and encode the difference
// image. No DOM: the decoder of formats other than PNG is handed in by the caller.

import { checkImageFile } from './imageIntegrity';
import { ANTI_ALIASING_YELLOW, countPixelDifferences, DIFF_RED } from './pixelDiff';
import { decodePng, encodePng, type RgbaImage, type ZlibTransform } from './pngCodec';
import { groupDigits } from '../../contract/numberText';

export interface ImageSize {
  readonly width: number;
  readonly height: number;
}

export interface ImageComparison {
  /** The difference image as a PNG data URL, `width` × `height` pixels. */
  readonly diffDataUrl: string;
  readonly mismatchedPixels: number;
  readonly totalPixels: number;
  readonly percentDifference: number;
  readonly width: number;
  readonly height: number;
  readonly sizesMatch: boolean;
  readonly leftSize: ImageSize;
  readonly rightSize: ImageSize;
}

export const MAX_CANVAS_PIXELS = 64_000_000;
export const COLOR_THRESHOLD = 0.1;
export const UNCHANGED_BLEND = 0.3;
export const LOAD_FAILED_MESSAGE = '画像の読み込みに失敗しました';

export const tooLargeMessage = (width: number, height: number) =>
  `画像サイズが大きすぎます (${groupDigits(width)}×${groupDigits(height)}px)。 64,000,000 ピクセル以下の画像で比較してください。`;

export const compareFailedMessage = (width: number, height: number) =>
  `画像の比較に失敗しました (${groupDigits(width)}×${groupDigits(height)}px)。 ブラウザのキャンバス上限を超えている可能性があります。より小さい画像で比較してください。`;

/** A failure whose message is shown to the user as it stands. */
export class ImageCompareError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ImageCompareError';
  }
}

/** An image whose size is known and whose pixels are drawn onto a canvas of a given size. */
export interface OpenedImage extends ImageSize {
  /** Straight RGBA of `canvasWidth` × `canvasHeight`, the image unscaled at the top left. */
  draw(canvasWidth: number, canvasHeight: number): Promise<Uint8Array>;
}

export interface ImageCodecs {
  readonly inflate: ZlibTransform;
  readonly deflate: ZlibTransform;
  /** Opens a file of another format than PNG; throws when it cannot be decoded. */
  readonly openOther: (bytes: Uint8Array, mimeType: string) => Promise<OpenedImage>;
}

interface DataUrl {
  readonly mimeType: string;
  readonly bytes: Uint8Array;
}

type Base64Codec = {
  fromBase64?: (text: string) => Uint8Array;
};

function decodeBase64(text: string): Uint8Array {
  const native = (Uint8Array as unknown as Base64Codec).fromBase64;
  if (native) return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function encodeBase64(bytes: Uint8Array): string {
  const native = (bytes as unknown as { toBase64?: () => string }).toBase64;
  if (native) return native.call(bytes);
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

export function parseDataUrl(url: string): DataUrl {
  const comma = url.indexOf(',');
  const head = comma < 0 ? '' : url.slice(0, comma);
  const match = /^data:([^;,]*)((?:;[^;,]*)*)$/iu.exec(head);
  if (!match) throw new ImageCompareError(LOAD_FAILED_MESSAGE);
  const body = url.slice(comma + 1);
  try {
    const bytes = /;base64/iu.test(match[2]!)
      ? decodeBase64(body)
      : new TextEncoder().encode(decodeURIComponent(body));
    return { mimeType: match[1]!.toLowerCase(), bytes };
  } catch {
    throw new ImageCompareError(LOAD_FAILED_MESSAGE);
  }
}

/** Copies an image to the top left of a transparent canvas of the given size. */
export function placeOnCanvas(image: RgbaImage, width: number, height: number): Uint8Array {
  if (image.width === width && image.height === height) return image.data;
  const canvas = new Uint8Array(width * height * 4);
  const rowBytes = image.width * 4;
  for (let y = 0; y < image.height; y++) {
    canvas.set(image.data.subarray(y * rowBytes, (y + 1) * rowBytes), y * width * 4);
  }
  return canvas;
}

async function openImage(url: string, codecs: ImageCodecs): Promise<OpenedImage> {
  const { mimeType, bytes } = parseDataUrl(url);
  // A file cut short or failing its format's checks is refused before any decoder paints
  // what it could read of it.
  const checked = checkImageFile(bytes);
  if (checked.format === 'png') {
    const size = { width: checked.width, height: checked.height };
    return {
      ...size,
      draw: async (width, height) => {
        // The header was fine; pixels that do not decode still mean the file is unreadable.
        const image = await orFail(LOAD_FAILED_MESSAGE, () => decodePng(bytes, codecs.inflate));
        return placeOnCanvas(image, width, height);
      },
    };
  }
  const opened = await codecs.openOther(bytes, mimeType);
  // The decoder must have read the picture the header declares (turned, for a rotated photo).
  const declared = [checked.width, checked.height];
  const sameSize = (a: number[]) => a[0] === opened.width && a[1] === opened.height;
  const headerKnowsSize = checked.width > 0 && checked.height > 0;
  if (headerKnowsSize && !sameSize(declared) && !sameSize([...declared].reverse())) {
    throw new ImageCompareError(LOAD_FAILED_MESSAGE);
  }
  return opened;
}

/** Fails with the message unless the step succeeds. */
async function orFail<T>(message: string, step: () => Promise<T> | T): Promise<T> {
  try {
    return await step();
  } catch (error) {
    if (error instanceof ImageCompareError) throw error;
    throw new ImageCompareError(message);
  }
}

/** The larger width and the larger height, refused above the pixel limit. */
export function commonCanvas(left: ImageSize, right: ImageSize): ImageSize {
  const width = Math.max(left.width, right.width);
  const height = Math.max(left.height, right.height);
  const total = width * height;
  if (!Number.isFinite(total) || total <= 0 || total > MAX_CANVAS_PIXELS) {
    throw new ImageCompareError(tooLargeMessage(width, height));
  }
  return { width, height };
}

export async function compareImages(
  leftUrl: string,
  rightUrl: string,
  codecs: ImageCodecs,
): Promise<ImageComparison> {
  const [left, right] = await orFail(LOAD_FAILED_MESSAGE, () =>
    Promise.all([openImage(leftUrl, codecs), openImage(rightUrl, codecs)]),
  );
  const { width, height } = commonCanvas(left, right);
  const totalPixels = width * height;
  // One after the other, so that only one inflated file is held at a time.
  const leftPixels = await orFail(compareFailedMessage(width, height), () =>
    left.draw(width, height),
  );
  const rightPixels = await orFail(compareFailedMessage(width, height), () =>
    right.draw(width, height),
  );
  return orFail(compareFailedMessage(width, height), async () => {
    const output = new Uint8Array(totalPixels * 4);
    const mismatchedPixels = countPixelDifferences(leftPixels, rightPixels, output, width, height, {
      threshold: COLOR_THRESHOLD,
      alpha: UNCHANGED_BLEND,
      includeAntiAliasing: false,
      diffColor: DIFF_RED,
      diffColorAlt: DIFF_RED,
      antiAliasingColor: ANTI_ALIASING_YELLOW,
      diffMask: false,
    });
    const png = await encodePng({ width, height, data: output }, codecs.deflate);
    const diffDataUrl = `data:image/png;base64,${encodeBase64(png)}`;
    return {
      diffDataUrl,
      mismatchedPixels,
      totalPixels,
      percentDifference: (mismatchedPixels / totalPixels) * 100,
      width,
      height,
      sizesMatch: left.width === right.width && left.height === right.height,
      leftSize: { width: left.width, height: left.height },
      rightSize: { width: right.width, height: right.height },
    };
  });
}
