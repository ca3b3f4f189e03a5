// What the image comparison says: the statistics line, the summary and the outline it publishes.

import type { OutlineEntry } from '../../contract/resultsSlots';
import type { ImageComparison, ImageSize } from './imageCompare';
import { groupDigits } from '../../contract/numberText';

/** Below this share of pixels the line reads as identical; the count itself is still kept. */
export const SAME_BELOW_PERCENT = 0.01;

const sizeText = (s: ImageSize) => `${s.width}×${s.height}`;

export function statisticsLine(result: ImageComparison): string {
  const size = result.sizesMatch
    ? `${result.width}×${result.height}px`
    : `${sizeText(result.leftSize)} ↔ ${sizeText(result.rightSize)} (サイズ不一致)`;
  const share =
    result.percentDifference < SAME_BELOW_PERCENT
      ? '完全一致'
      : `${result.percentDifference.toFixed(2)}% 差分 (${groupDigits(result.mismatchedPixels)} px)`;
  return `${size} • ${share}`;
}

export interface ImageSummary {
  readonly added: 0;
  readonly removed: 0;
  readonly modified: number;
  readonly unit: 'px';
  readonly text: string;
}

export function imageSummary(result: ImageComparison | null): ImageSummary {
  const percent = result?.percentDifference ?? 0;
  return {
    added: 0,
    removed: 0,
    modified: result?.mismatchedPixels ?? 0,
    unit: 'px',
    text:
      percent < SAME_BELOW_PERCENT
        ? 'ピクセル差分なし'
        : `${percent.toFixed(2)}% のピクセルが異なる`,
  };
}

export const IMAGE_ITEM_ID = 'image';
export const WHOLE_IMAGE_DETAIL = '画像全体を比較。個別の変更領域の検出は未対応です。';

export interface ImageOutlineItem extends OutlineEntry {
  readonly kind: 'file';
  readonly availability: 'compared' | 'failed';
}

/** The one outline item, once a result or an error exists. */
export function imageOutline(
  result: ImageComparison | null,
  error: string | null,
  leftName: string,
  rightName: string,
): ImageOutlineItem[] {
  if (result === null && error === null) return [];
  return [
    {
      id: IMAGE_ITEM_ID,
      label: `${leftName} ↔ ${rightName}`,
      kind: 'file',
      status:
        error === null && result !== null && result.mismatchedPixels > 0 ? 'modified' : 'same',
      availability: error === null ? 'compared' : 'failed',
      detail: error ?? WHOLE_IMAGE_DETAIL,
    },
  ];
}
