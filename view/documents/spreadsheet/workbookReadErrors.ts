// What the user reads when a workbook file cannot be read. Kept apart from the
// reader so that the main thread can say it without loading the library.

export const READ_FAILED_MESSAGE =
  'Excel ファイルを読み込めませんでした。破損しているか、対応していない形式です。';
export const PASSWORD_MESSAGE =
  'パスワードで保護された Excel ファイルは読み込めません。保護を解除してから比較してください。';

/** The Japanese message of a failure inside the library, its own words in brackets. */
export function readFailureMessage(error: unknown): string {
  const detail = error instanceof Error ? error.message : String(error);
  if (/password|encrypt/iu.test(detail)) return PASSWORD_MESSAGE;
  return detail.trim() === '' ? READ_FAILED_MESSAGE : `${READ_FAILED_MESSAGE}（${detail.trim()}）`;
}
