// Copying and saving the merged text.

import { downloadText, PLAIN_TEXT_UTF8 } from '../report/download';

export const MERGED_FILE_NAME = 'merged_result.txt';
export const MERGE_DOWNLOADED = 'マージ結果をダウンロードしました';

export interface MergeNotices {
  success(title: string): void;
  error(title: string): void;
}

export interface CopyMessages {
  readonly copied: string;
  readonly failed: string;
}

export const TWO_WAY_COPY: CopyMessages = {
  copied: 'マージ結果をクリップボードにコピーしました',
  failed: 'クリップボードへのコピーに失敗しました',
};

export const THREE_WAY_COPY: CopyMessages = {
  copied: 'マージ結果をコピーしました',
  failed: 'クリップボードにコピーできませんでした',
};

export async function copyMerged(
  text: string,
  messages: CopyMessages,
  notices: MergeNotices,
): Promise<void> {
  try {
    if (typeof navigator === 'undefined' || navigator.clipboard === undefined) {
      throw new Error('clipboard is not available');
    }
    await navigator.clipboard.writeText(text);
    notices.success(messages.copied);
  } catch {
    notices.error(messages.failed);
  }
}

export function downloadMerged(text: string, notices: MergeNotices): void {
  downloadText(MERGED_FILE_NAME, text, PLAIN_TEXT_UTF8);
  notices.success(MERGE_DOWNLOADED);
}
