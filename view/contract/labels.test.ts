import { describe, expect, it } from 'vitest';
import { ERROR_CATEGORIES, PIPELINE_STAGES } from './enums';
import {
  ERROR_CATEGORY_LABELS,
  PIPELINE_STAGE_LABELS,
  errorCategoryLabel,
  pipelineStageLabel,
} from './labels';

describe('labels', () => {
  it('names every category and stage in Japanese', () => {
    expect(ERROR_CATEGORIES.map(errorCategoryLabel)).toEqual([
      '入力',
      '未対応形式',
      '破損データ',
      '暗号化',
      '権限',
      'リソース制限',
      '比較エンジン',
      'ネットワーク',
      'セキュリティ',
      '不明',
    ]);
    expect(PIPELINE_STAGES.map(pipelineStageLabel)).toEqual([
      '読み込み',
      '正規化',
      '対応付け',
      '整列',
      '比較',
      'グループ化',
      '確認',
      '書き出し',
      '結果確定',
    ]);
    expect(Object.keys(ERROR_CATEGORY_LABELS)).toHaveLength(ERROR_CATEGORIES.length);
    expect(Object.keys(PIPELINE_STAGE_LABELS)).toHaveLength(PIPELINE_STAGES.length);
  });

  it('shows a job without a stage as not yet started', () => {
    expect(pipelineStageLabel(null)).toBe('開始前');
  });
});
