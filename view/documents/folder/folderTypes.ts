// The records of a folder comparison: the files read on each side, the files
// left out and why, and one result row per relative path.

import type { DiffStats } from '../../text/textDiffTypes';

export const FOLDER_READ_LIMITS = {
  maxFiles: 5000,
  maxFileBytes: 20 * 1024 * 1024,
  maxTotalBytes: 500 * 1024 * 1024,
  readConcurrency: 16,
} as const;

/**
 * What a file of a side holds for the comparison: the picked file itself,
 * read in the comparison's worker, or the text of a document converted when
 * the side was read.
 */
export type FolderFileSource = Blob | string;

export interface FolderFileEntry {
  /** The relative path with "/" separators, the picked folder's name first. */
  readonly name: string;
  readonly path: string;
  readonly source: FolderFileSource;
  /**
   * Bytes it takes in memory, taken when the side was read: asking a picked
   * file its size again costs a round trip to the page in a worker.
   */
  readonly size: number;
}

export type FolderSkipReason =
  | 'too-many-files'
  | 'file-too-large'
  | 'folder-too-large'
  | 'binary'
  | 'parse-failed'
  /** The comparison could not read the file: it changed or went since it was picked. */
  | 'unreadable';

export interface FolderSkip {
  readonly path: string;
  readonly reason: FolderSkipReason;
}

export interface FolderSide {
  readonly name: string;
  readonly entries: readonly FolderFileEntry[];
  readonly skips: readonly FolderSkip[];
}

export type FolderEntryStatus = 'different' | 'same' | 'left-only' | 'right-only';

export interface FolderCompareEntry {
  /** The pairing key: the relative path without its first component. */
  readonly name: string;
  readonly status: FolderEntryStatus;
  readonly stats?: DiffStats;
  readonly previewStart?: { readonly left: number; readonly right: number };
}

/** The rows, and the files that could not be read when the comparison came to them. */
export interface FolderComparison {
  readonly entries: readonly FolderCompareEntry[];
  readonly unreadable: {
    readonly left: readonly FolderSkip[];
    readonly right: readonly FolderSkip[];
  };
}

export const STATUS_LABELS: Readonly<Record<FolderEntryStatus, string>> = {
  different: '差分あり',
  same: '同一',
  'left-only': '左のみ',
  'right-only': '右のみ',
};

export const SKIP_LABELS: Readonly<Record<FolderSkipReason, string>> = {
  'too-many-files': 'ファイル数上限',
  'file-too-large': 'サイズ上限',
  'folder-too-large': 'フォルダ合計上限',
  binary: 'バイナリ',
  'parse-failed': '解析失敗',
  unreadable: '読み込み不可',
};
