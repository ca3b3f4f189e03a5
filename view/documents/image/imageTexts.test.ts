import { describe, expect, it } from 'vitest';
import type { ImageComparison } from './imageCompare';
import { imageOutline, imageSummary, statisticsLine, WHOLE_IMAGE_DETAIL } from './imageTexts';

const result = (
  mismatchedPixels: number,
  extra: Partial<ImageComparison> = {},
): ImageComparison => ({
  diffDataUrl: 'data:image/png;base64,',
  mismatchedPixels,
  totalPixels: 4000 * 4000,
  percentDifference: (mismatchedPixels / (4000 * 4000)) * 100,
  width: 4000,
  height: 4000,
  sizesMatch: true,
  leftSize: { width: 4000, height: 4000 },
  rightSize: { width: 4000, height: 4000 },
  ...extra,
});

describe('what the image comparison says', () => {
  it('keeps a difference below 0.01 % counted while the line and the summary read identical', () => {
    const few = result(1500);
    expect(statisticsLine(few)).toBe('4000×4000px • 完全一致');
    expect(imageSummary(few)).toEqual({
      added: 0,
      removed: 0,
      modified: 1500,
      unit: 'px',
      text: 'ピクセル差分なし',
    });
    expect(imageOutline(few, null, 'a.png', 'b.png')).toEqual([
      {
        id: 'image',
        label: 'a.png ↔ b.png',
        kind: 'file',
        status: 'modified',
        availability: 'compared',
        detail: WHOLE_IMAGE_DETAIL,
      },
    ]);
  });

  it('writes the share with two decimals and the count with separators', () => {
    const many = result(160000);
    expect(statisticsLine(many)).toBe('4000×4000px • 1.00% 差分 (160,000 px)');
    expect(imageSummary(many).text).toBe('1.00% のピクセルが異なる');
  });

  it('names both sizes when they differ', () => {
    const line = statisticsLine(
      result(2000, {
        width: 100,
        height: 120,
        totalPixels: 12000,
        percentDifference: (2000 / 12000) * 100,
        sizesMatch: false,
        leftSize: { width: 100, height: 100 },
        rightSize: { width: 100, height: 120 },
      }),
    );
    expect(line).toBe('100×100 ↔ 100×120 (サイズ不一致) • 16.67% 差分 (2,000 px)');
  });

  it('has no outline before anything is known, and a failed item after an error', () => {
    expect(imageOutline(null, null, 'a', 'b')).toEqual([]);
    expect(imageOutline(null, '画像の読み込みに失敗しました', 'a', 'b')[0]).toMatchObject({
      status: 'same',
      availability: 'failed',
      detail: '画像の読み込みに失敗しました',
    });
    expect(imageOutline(result(0), null, 'a', 'b')[0]!.status).toBe('same');
  });
});
