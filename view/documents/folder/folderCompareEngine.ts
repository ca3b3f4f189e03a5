// The folder comparison as a per-tab engine: the two read sides in, the rows
// and the files found unreadable out, checked before they are shown. A request carries a run number so
// that "比較開始" and "再比較" with the same folders run again on purpose.

import type { TabJobEngineParts } from '../../contract';
import type { FolderComparePayload } from './folderCompareJob';
import type { FolderComparison } from './folderTypes';

export interface FolderCompareRequest extends FolderComparePayload {
  readonly run: number;
}

const STATUSES = new Set(['different', 'same', 'left-only', 'right-only']);

const isSkip = (value: unknown) => {
  const s = value as Record<string, unknown> | null;
  return (
    typeof s === 'object' && s !== null && typeof s.path === 'string' && s.reason === 'unreadable'
  );
};

export function readFolderCompareResult(value: unknown): FolderComparison {
  const result = value as Record<string, unknown> | null;
  const unreadable = (result?.unreadable ?? null) as Record<string, unknown> | null;
  if (
    typeof result !== 'object' ||
    result === null ||
    !Array.isArray(result.entries) ||
    typeof unreadable !== 'object' ||
    unreadable === null ||
    !Array.isArray(unreadable.left) ||
    !Array.isArray(unreadable.right) ||
    !unreadable.left.every(isSkip) ||
    !unreadable.right.every(isSkip)
  ) {
    throw new TypeError('folder compare result is malformed');
  }
  for (const entry of result.entries) {
    const e = entry as Record<string, unknown> | null;
    if (
      typeof e !== 'object' ||
      e === null ||
      typeof e.name !== 'string' ||
      !STATUSES.has(e.status as string)
    ) {
      throw new TypeError('folder compare entry is malformed');
    }
  }
  return value as FolderComparison;
}

/** The engine but its worker, which `view/workers` hands to it. */
export const folderCompareEngineParts: TabJobEngineParts<FolderCompareRequest, FolderComparison> = {
  kind: 'folder-compare',
  timeoutMs: null,
  empty: { entries: [], unreadable: { left: [], right: [] } },
  sameRequest: (a, b) =>
    a.run === b.run && a.leftFiles === b.leftFiles && a.rightFiles === b.rightFiles,
  payload: ({ leftFiles, rightFiles }) => ({ leftFiles, rightFiles }),
  readResult: readFolderCompareResult,
  failedCode: 'FOLDER_COMPARE_FAILED',
};
