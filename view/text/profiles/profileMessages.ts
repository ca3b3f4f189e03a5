import { TextNormalizationRuleError } from '../projection/projectionErrors';
import { ProfileValidationError } from './validateProfile';

// The message a user reads when working with a profile fails.

const DATE_FORMAT_MESSAGE =
  '日付の書式を確認してください。年・月・日を一度ずつ指定します（例: YYYY/MM/DD）。';
const FALLBACK_MESSAGE = 'プロファイルを処理できませんでした。';

export function profileFailureMessage(error: unknown): string {
  if (error instanceof ProfileValidationError) return error.message;
  if (error instanceof TextNormalizationRuleError) return DATE_FORMAT_MESSAGE;
  if (error instanceof Error && error.message !== '') return error.message;
  return FALLBACK_MESSAGE;
}

export const profileNotices = {
  read: (count: number) =>
    `${count} 件のプロファイルを読み込みました。内容を確認して取り込んでください。`,
  imported: (count: number) => `${count} 件のプロファイルを取り込みました。`,
  exported: (count: number) => `${count} 件のプロファイルを書き出しました。`,
} as const;

export const profileLabels = {
  exportSelected: '選択中のプロファイルを書き出す',
  exportAll: 'すべての独自プロファイルを書き出す',
  importField: 'プロファイル JSON を選択',
} as const;
