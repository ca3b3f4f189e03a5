import type { WorkerJobDefinition } from '../../contract';
import { compareFolders, folderProgressPercent } from './folderCompare';
import type { FolderCompareEntry, FolderFileEntry } from './folderTypes';

// The `folder-compare` job: both sides' files in, one row per path out, with
// progress after every path. The rows go back without the files' contents:
// the page holds them already, and copying them back would double the cost
// of the whole comparison.

export interface FolderComparePayload {
  readonly leftFiles: readonly FolderFileEntry[];
  readonly rightFiles: readonly FolderFileEntry[];
}

const isEntry = (value: unknown): value is FolderFileEntry => {
  if (typeof value !== 'object' || value === null) return false;
  const { name, path, content } = value as Record<string, unknown>;
  return typeof name === 'string' && typeof path === 'string' && typeof content === 'string';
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

export const folderCompareJob: WorkerJobDefinition<FolderComparePayload, FolderCompareEntry[]> = {
  readPayload: readFolderComparePayload,
  run(payload, context) {
    const rows = compareFolders(payload.leftFiles, payload.rightFiles, (done, total) =>
      context.reportProgress({
        percent: folderProgressPercent(done, total),
        pipelineStage: 'compare',
        stage: 'comparingFolderFiles',
        completedUnits: done,
        totalUnits: total,
        message: `${done} / ${total} ファイル`,
      }),
    );
    return rows.map(({ leftContent: _left, rightContent: _right, ...row }) => row);
  },
  failure: {
    code: 'FOLDER_COMPARE_FAILED',
    category: 'engine',
    pipelineStage: 'compare',
    retryable: false,
    details: { operation: 'folderCompare' },
  },
};
