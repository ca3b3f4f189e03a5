import type { ErrorCategory, PipelineStage } from './enums';

export const ERROR_CATEGORY_LABELS: Readonly<Record<ErrorCategory, string>> = {
  input: '入力',
  unsupported: '未対応形式',
  corrupt: '破損データ',
  encrypted: '暗号化',
  permission: '権限',
  resourceLimit: 'リソース制限',
  engine: '比較エンジン',
  network: 'ネットワーク',
  security: 'セキュリティ',
  unknown: '不明',
};

export const PIPELINE_STAGE_LABELS: Readonly<Record<PipelineStage, string>> = {
  decode: '読み込み',
  normalize: '正規化',
  match: '対応付け',
  align: '整列',
  compare: '比較',
  group: 'グループ化',
  review: '確認',
  export: '書き出し',
  finalize: '結果確定',
};

/** Shown where a job has not reached any pipeline stage yet. */
export const NO_PIPELINE_STAGE_LABEL = '開始前';

export function errorCategoryLabel(category: ErrorCategory): string {
  return ERROR_CATEGORY_LABELS[category];
}

export function pipelineStageLabel(stage: PipelineStage | null): string {
  return stage === null ? NO_PIPELINE_STAGE_LABEL : PIPELINE_STAGE_LABELS[stage];
}
