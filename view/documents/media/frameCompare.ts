// Pixel comparison of two video frames drawn to the same size.

/** A pixel differs when its largest channel difference, as a share of 255, exceeds this. */
export const FRAME_CHANNEL_THRESHOLD = 0.1;

export interface FrameComparison {
  readonly diffRatio: number;
  readonly width: number;
  readonly height: number;
}

export function compareFrames(
  left: Uint8ClampedArray | Uint8Array,
  right: Uint8ClampedArray | Uint8Array,
  width: number,
  height: number,
): FrameComparison {
  const pixels = width * height;
  if (pixels === 0) return { diffRatio: 0, width, height };
  if (left.length !== pixels * 4 || right.length !== pixels * 4) {
    throw new Error('frame data size does not match width/height');
  }
  const limit = FRAME_CHANNEL_THRESHOLD * 255;
  let differing = 0;
  for (let p = 0; p < pixels * 4; p += 4) {
    const d = Math.max(
      Math.abs(left[p]! - right[p]!),
      Math.abs(left[p + 1]! - right[p + 1]!),
      Math.abs(left[p + 2]! - right[p + 2]!),
      Math.abs(left[p + 3]! - right[p + 3]!),
    );
    if (d > limit) differing++;
  }
  return { diffRatio: differing / pixels, width, height };
}

/** The compared area: the smaller width and the smaller height of the two videos. */
export function frameArea(
  left: { width: number; height: number },
  right: { width: number; height: number },
): { width: number; height: number } {
  return { width: Math.min(left.width, right.width), height: Math.min(left.height, right.height) };
}
