// The folder comparison as a per-tab engine: the two read sides in, the rows
// out, checked before they are shown. A request carries a run number so
// that "比較開始" with the same folders runs again on purpose.

import type { TabJobEngine } from '../../contract';
import type { FolderComparePayload } from './folderCompareJob';
import type { FolderCompareEntry } from './folderTypes';

export interface FolderCompareRequest extends FolderComparePayload {
  readonly run: number;
}

const STATUSES = new Set(['different', 'same', 'left-only', 'right-only']);

export function readFolderCompareResult(value: unknown): FolderCompareEntry[] {
  if (!Array.isArray(value)) throw new TypeError('folder compare result is malformed');
  for (const entry of value) {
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
  return value as FolderCompareEntry[];
}

export const folderCompareEngine: TabJobEngine<FolderCompareRequest, FolderCompareEntry[]> = {
  kind: 'folder-compare',
  createWorker: () =>
    new Worker(new URL('../../workers/folderCompareWorker.ts', import.meta.url), {
      type: 'module',
    }),
  timeoutMs: null,
  empty: [],
  sameRequest: (a, b) =>
    a.run === b.run && a.leftFiles === b.leftFiles && a.rightFiles === b.rightFiles,
  payload: ({ leftFiles, rightFiles }) => ({ leftFiles, rightFiles }),
  readResult: readFolderCompareResult,
  failedCode: 'FOLDER_COMPARE_FAILED',
};
