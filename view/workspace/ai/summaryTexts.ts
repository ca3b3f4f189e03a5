import type { AiBackend } from './aiConfig';

export const SUMMARY_TITLE = 'AI 差分要約';
export const SUMMARY_NOTE =
  'この要約には根拠位置の指定がありません。変更一覧から本文を確認してください。';
export const SUMMARY_RUNNING = 'AI 差分要約を生成しています';
export const SUMMARY_DONE = 'AI 差分要約の生成が完了しました';
export const SUMMARY_FAILED = '生成に失敗しました';

export function summaryHint(backend: AiBackend, configured: boolean): string {
  if (!configured) return '設定ページでAIの接続先を設定してください。';
  return backend === 'ollama'
    ? 'Ollama を使い、この端末の中で要約します。差分は端末から出ません。'
    : '要約を生成すると、差分テキストを Anthropic API へ送信します。';
}

export function tokenLine(input: number, output: number): string {
  return `入力: ${input} tok / 出力: ${output} tok`;
}

/** Why the summary tab offers no summary for a comparison, by its kind and state. */
export type SummaryUnavailable = 'folder-or-git' | 'native' | 'running' | 'failed' | 'other-kind';

export const UNAVAILABLE_TEXT: Readonly<Record<SummaryUnavailable, string>> = {
  'folder-or-git': '一覧からファイルを開くと、そのファイルの差分を要約できます。',
  native: '大容量テキストの要約は、全文を画面側へ戻さない方式で今後対応します。',
  running: '比較の完了後に要約できます。',
  failed: '比較に失敗しているため要約できません。ファイルを選び直してから再実行してください。',
  'other-kind':
    'AI 要約はテキスト・コード・文書の比較で使えます。画像や表計算の比較には対応していません。',
};
