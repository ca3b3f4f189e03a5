// Copying and saving the merged text.

import { saveAndTell, type SaveNotices, type SaveText } from '../../contract';
import { PLAIN_TEXT_UTF8 } from '../report/download';

export const MERGED_FILE_NAME = 'merged_result.txt';
export const MERGE_DOWNLOADED = 'マージ結果をダウンロードしました';
export const MERGE_SAVE_FAILED = 'マージ結果を保存できませんでした';

export interface MergeNotices extends SaveNotices {
  /** Asks a yes-or-no question; true for yes. */
  confirm(message: string): Promise<boolean>;
}

/** The question before the merged text leaves the view with its conflict markers in it. */
export const keepMarkersQuestion = (open: number) =>
  `未解決のコンフリクトが ${open} 件あります。マーカーを含めたまま保存しますか？`;

/** True when there is nothing open, or the user agreed to keep the markers. */
export async function agreeToOpenConflicts(open: number, notices: MergeNotices): Promise<boolean> {
  return open === 0 || (await notices.confirm(keepMarkersQuestion(open)));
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

/** Saves the merged text where the user chooses; success only once it is written. */
export async function saveMerged(
  text: string,
  save: SaveText,
  notices: SaveNotices,
): Promise<void> {
  await saveAndTell(
    save,
    { name: MERGED_FILE_NAME, text, mediaType: PLAIN_TEXT_UTF8 },
    { saved: MERGE_DOWNLOADED, failed: MERGE_SAVE_FAILED },
    notices,
  );
}
