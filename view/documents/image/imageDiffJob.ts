// The `image-diff` job: two image data URLs in, their pixel comparison out. Runs in a
// background worker so that decoding and counting a large pair never holds up the window.

import type { WorkerJobDefinition } from '../../contract';
import { compareImages, type ImageCodecs, type ImageComparison } from './imageCompare';
import { fastDeflate, nativeInflate } from './pngCodec';

export interface ImageDiffPayload {
  readonly leftUrl: string;
  readonly rightUrl: string;
}

export function readImageDiffPayload(value: unknown): ImageDiffPayload {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new TypeError('画像比較payloadはobjectである必要があります');
  }
  const { leftUrl, rightUrl } = value as Record<string, unknown>;
  if (typeof leftUrl !== 'string' || typeof rightUrl !== 'string') {
    throw new TypeError('画像比較payloadの形式が正しくありません');
  }
  return { leftUrl, rightUrl };
}

/**
 * Formats other than PNG go through the engine's decoder. Those formats carry at most one bit
 * of transparency in practice (JPEG none, GIF one), so the canvas's premultiplied storage does
 * not change their bytes; colours are taken as the file gives them.
 */
export const workerImageCodecs: ImageCodecs = {
  inflate: nativeInflate,
  deflate: fastDeflate,
  openOther: async (bytes, mimeType) => {
    const blob = new Blob([bytes as Uint8Array<ArrayBuffer>], { type: mimeType });
    const bitmap = await createImageBitmap(blob, {
      premultiplyAlpha: 'none',
      colorSpaceConversion: 'none',
    });
    return {
      width: bitmap.width,
      height: bitmap.height,
      draw: (width, height) => {
        try {
          const canvas = new OffscreenCanvas(width, height);
          const context = canvas.getContext('2d', { colorSpace: 'srgb', willReadFrequently: true });
          if (context === null) throw new Error('no 2d context');
          context.drawImage(bitmap, 0, 0);
          const pixels = context.getImageData(0, 0, width, height, { colorSpace: 'srgb' });
          return Promise.resolve(new Uint8Array(pixels.data.buffer));
        } finally {
          bitmap.close();
        }
      },
    };
  },
};

export const imageDiffJob: WorkerJobDefinition<ImageDiffPayload, ImageComparison> = {
  readPayload: readImageDiffPayload,
  run: (payload) => compareImages(payload.leftUrl, payload.rightUrl, workerImageCodecs),
  failure: {
    code: 'IMAGE_DIFF_FAILED',
    category: 'engine',
    pipelineStage: 'compare',
    // The same pair fails the same way; changing either image starts again.
    retryable: false,
    details: { operation: 'imageDiff' },
  },
};
