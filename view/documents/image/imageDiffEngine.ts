// The image comparison as a per-tab engine: what a tab asks of the `image-diff` worker and how
// its answer is checked before it is shown. A newer pair supersedes the running job, so a result
// for images no longer shown never reaches the screen.

import type { TabJobEngineParts } from '../../contract';
import type { ImageComparison, ImageSize } from './imageCompare';
import type { ImageDiffPayload } from './imageDiffJob';

export const IMAGE_DIFF_KIND = 'image-diff';
export const IMAGE_DIFF_TIMEOUT_MS = 120000;
export const MALFORMED_RESULT = 'image diff result is malformed';

const isCount = (n: unknown): n is number => Number.isInteger(n) && (n as number) >= 0;
const isSize = (s: unknown): s is ImageSize =>
  typeof s === 'object' &&
  s !== null &&
  isCount((s as ImageSize).width) &&
  isCount((s as ImageSize).height);

export function readImageComparison(value: unknown): ImageComparison {
  const r = (typeof value === 'object' && value !== null ? value : {}) as Record<string, unknown>;
  const ok =
    typeof r.diffDataUrl === 'string' &&
    r.diffDataUrl.startsWith('data:image/png;base64,') &&
    isCount(r.mismatchedPixels) &&
    isCount(r.width) &&
    isCount(r.height) &&
    r.totalPixels === (r.width as number) * (r.height as number) &&
    (r.mismatchedPixels as number) <= (r.totalPixels as number) &&
    typeof r.percentDifference === 'number' &&
    typeof r.sizesMatch === 'boolean' &&
    isSize(r.leftSize) &&
    isSize(r.rightSize);
  if (!ok) throw new TypeError(MALFORMED_RESULT);
  return value as ImageComparison;
}

/** The engine but its worker, which `view/workers` hands to it. */
export const imageDiffEngineParts: TabJobEngineParts<ImageDiffPayload, ImageComparison | null> = {
  kind: IMAGE_DIFF_KIND,
  timeoutMs: IMAGE_DIFF_TIMEOUT_MS,
  empty: null,
  sameRequest: (a, b) => a.leftUrl === b.leftUrl && a.rightUrl === b.rightUrl,
  payload: (request) => request,
  readResult: readImageComparison,
  failedCode: 'IMAGE_DIFF_FAILED',
};
