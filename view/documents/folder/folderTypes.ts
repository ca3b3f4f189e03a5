// The statuses of a folder comparison's rows, and how the list names them.

export type FolderEntryStatus = 'different' | 'same' | 'left-only' | 'right-only';

export const STATUS_LABELS: Readonly<Record<FolderEntryStatus, string>> = {
  different: '差分あり',
  same: '同一',
  'left-only': '左のみ',
  'right-only': '右のみ',
};
