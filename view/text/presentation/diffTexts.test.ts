import { describe, expect, it } from 'vitest';
import {
  comparisonNodeLabel,
  foldRowLabel,
  foldRowText,
  identicalBannerText,
  lineEndingBannerText,
} from './diffTexts';

describe('banner texts', () => {
  it('counts the rows of an identical result', () => {
    expect(identicalBannerText(12)).toBe('完全一致（12 行）— 左右のファイルに差分はありません');
  });

  it('names both line endings when they differ and says nothing when both have none', () => {
    expect(lineEndingBannerText('lf', 'none')).toBe(
      '改行コードが異なります（左: LF / 右: 改行なし）。本文の差分件数には含めません。',
    );
    expect(lineEndingBannerText('crlf', 'mixed')).toContain('左: CRLF / 右: 混在');
    expect(lineEndingBannerText('none', 'none')).toBeNull();
    expect(lineEndingBannerText('lf', 'lf')).toBeNull();
  });
});

describe('fold row texts', () => {
  it('reads the sign, the count and the action', () => {
    expect(foldRowText(7, false)).toBe('+ 7 行の変更なし部分を展開');
    expect(foldRowText(7, true)).toBe('− 7 行の変更なし部分を折りたたむ');
  });

  it('starts its accessible name with the pane', () => {
    expect(foldRowLabel('left', 7, false)).toBe('左 7 行の変更なし部分を展開');
    expect(foldRowLabel('right', 7, true)).toBe('右 7 行の変更なし部分を折りたたむ');
  });
});

describe('comparisonNodeLabel', () => {
  it('stands in for empty names', () => {
    expect(comparisonNodeLabel('a.txt', 'b.txt')).toBe('a.txt ↔ b.txt');
    expect(comparisonNodeLabel('', ' ')).toBe('変更前 ↔ 変更後');
  });
});
