import type { WorkerJobDefinition } from '../../contract';
import { compareFolders, folderProgressPercent } from './folderCompare';
import type { FolderComparison, FolderFileEntry } from './folderTypes';

// The `folder-compare` job: both sides' files in (picked files travel as
// handles, read here; converted documents as their text), one row per path
// out, with progress after every path. The rows carry no contents: the page
// reads the one file it shows when it shows it.

export interface FolderComparePayload {
  readonly leftFiles: readonly FolderFileEntry[];
  readonly rightFiles: readonly FolderFileEntry[];
}

const isEntry = (value: unknown): value is FolderFileEntry => {
  if (typeof value !== 'object' || value === null) return false;
  const { name, path, source, size } = value as Record<string, unknown>;
  return (
    typeof name === 'string' &&
    typeof path === 'string' &&
    typeof size === 'number' &&
    size >= 0 &&
    (typeof source === 'string' || source instanceof Blob)
  );
};

export function readFolderComparePayload(value: unknown): FolderComparePayload {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new TypeError('フォルダ比較payloadはobjectである必要があります');
  }
  const { leftFiles, rightFiles } = value as Record<string, unknown>;
  if (
    !Array.isArray(leftFiles) ||
    !Array.isArray(rightFiles) ||
    !leftFiles.every(isEntry) ||
    !rightFiles.every(isEntry)
  ) {
    throw new TypeError('フォルダ比較payloadの形式が正しくありません');
  }
  return { leftFiles, rightFiles };
}

/** Progress goes out at most this often, and at the last file. */
const PROGRESS_EVERY_MS = 50;

export const folderCompareJob: WorkerJobDefinition<FolderComparePayload, FolderComparison> = {
  readPayload: readFolderComparePayload,
  run(payload, context) {
    let sentAt = -Infinity;
    return compareFolders(payload.leftFiles, payload.rightFiles, {
      isCancelled: () => context.isCancellationRequested(),
      onProgress: (done, total) => {
        const now = Date.now();
        if (done !== 0 && done !== total && now - sentAt < PROGRESS_EVERY_MS) return;
        sentAt = now;
        context.reportProgress({
          percent: folderProgressPercent(done, total),
          pipelineStage: 'compare',
          stage: 'comparingFolderFiles',
          completedUnits: done,
          totalUnits: total,
          message: `${done} / ${total} ファイル`,
        });
      },
    });
  },
  failure: {
    code: 'FOLDER_COMPARE_FAILED',
    category: 'engine',
    pipelineStage: 'compare',
    retryable: false,
    details: { operation: 'folderCompare' },
  },
};
