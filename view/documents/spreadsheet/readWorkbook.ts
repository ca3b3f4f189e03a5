// Reading a workbook file from the main thread: the size limit, then the
// `xlsx-parse` worker with the file's bytes moved to it and an 8000 ms limit.

import {
  ComparisonWorkerTimeoutError,
  dispatchWorkerJob,
  type WorkerJobHandle,
  type WorkerJobOptions,
  type WorkerLike,
} from '../../contract';
import { readFailureMessage } from './workbookReadErrors';

export const MAX_WORKBOOK_BYTES = 5 * 1024 * 1024;
export const XLSX_PARSE_TIMEOUT_MS = 8000;
export const WORKBOOK_TOO_LARGE_MESSAGE =
  'Excel ファイルは 5.0 MB まで対応しています。小さいファイルに分割して比較してください。';
export const WORKBOOK_TIMEOUT_MESSAGE =
  'Excel ファイルの解析がタイムアウトしました。小さいファイルに分割して比較してください。';
export const RESULT_NOT_TEXT_MESSAGE = 'XLSX解析結果が文字列ではありません';

export interface ReadWorkbookOptions {
  readonly signal?: AbortSignal;
  /** The reader's worker, made in `view/workers`. */
  readonly createWorker: () => WorkerLike;
  /** The dispatcher; tests stand in for it. */
  readonly dispatch?: (options: WorkerJobOptions<string>) => WorkerJobHandle<string>;
}

function readResult(value: unknown): string {
  if (typeof value !== 'string') throw new TypeError(RESULT_NOT_TEXT_MESSAGE);
  return value;
}

/** The workbook document of a workbook file; rejects with the message the user reads. */
export async function readWorkbook(file: Blob, options: ReadWorkbookOptions): Promise<string> {
  if (file.size > MAX_WORKBOOK_BYTES) throw new Error(WORKBOOK_TOO_LARGE_MESSAGE);
  let buffer: ArrayBuffer;
  try {
    buffer = await file.arrayBuffer();
  } catch (error) {
    // A file gone or unreadable since it was chosen.
    throw new Error(readFailureMessage(error), { cause: error });
  }
  const { signal } = options;
  signal?.throwIfAborted();
  const handle = (options.dispatch ?? dispatchWorkerJob)({
    kind: 'xlsx-parse',
    createWorker: options.createWorker,
    payload: { buffer },
    transfer: [buffer],
    timeoutMs: XLSX_PARSE_TIMEOUT_MS,
    readResult,
    // A reason that is not one of the cancellation reasons counts as superseded.
    ...(signal ? { signal, abortReason: 'superseded' as const } : {}),
  });
  try {
    return await handle.result;
  } catch (error) {
    if (error instanceof ComparisonWorkerTimeoutError) throw new Error(WORKBOOK_TIMEOUT_MESSAGE);
    throw error;
  }
}
