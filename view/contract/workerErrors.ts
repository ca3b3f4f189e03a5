import type { CancellationReason } from './enums';
import type { WorkerError } from './workerProtocol';

/** The worker could not be created. Not retryable: a new attempt would fail the same way. */
export class ComparisonWorkerUnavailableError extends Error {
  override readonly name = 'ComparisonWorkerUnavailableError';
  constructor(cause?: unknown) {
    const detail = cause instanceof Error ? cause.message : typeof cause === 'string' ? cause : '';
    super(
      detail === '' ? 'Workerを開始できませんでした' : `Workerを開始できませんでした: ${detail}`,
      {
        cause,
      },
    );
  }
}

/** The worker answered outside the shared protocol. */
export class ComparisonWorkerProtocolError extends Error {
  override readonly name = 'ComparisonWorkerProtocolError';
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
  }
}

/** The worker reported a structured failure, kept as it was sent. */
export class ComparisonWorkerRemoteError extends Error {
  override readonly name = 'ComparisonWorkerRemoteError';
  constructor(readonly record: WorkerError) {
    super(record.message);
  }
}

export class ComparisonWorkerCancelledError extends Error {
  override readonly name = 'ComparisonWorkerCancelledError';
  constructor(readonly reason: CancellationReason) {
    super(`Workerジョブはキャンセルされました (${reason})`);
  }
}

export class ComparisonWorkerTimeoutError extends Error {
  override readonly name = 'ComparisonWorkerTimeoutError';
  readonly reason = 'timeout';
  constructor(readonly timeoutMs: number) {
    super(`Workerジョブが${timeoutMs}ms以内に完了しませんでした`);
  }
}

/** The worker crashed, a reply could not be decoded, or a request could not be sent. */
export class ComparisonWorkerTransportError extends Error {
  override readonly name = 'ComparisonWorkerTransportError';
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
  }
}

export const WORKER_REPLY_ENVELOPE_INVALID =
  'Worker応答に有効なprotocol version、jobId、requestIdがありません';
export const WORKER_REPLY_INVALID = 'Worker応答が共通プロトコルに違反しています';
export const WORKER_PROGRESS_NOT_MONOTONIC = 'Worker進捗が単調性の制約に違反しています';
export const WORKER_RESULT_INVALID = 'Worker結果の形式が正しくありません';
export const WORKER_CRASHED = 'Workerの実行に失敗しました';
export const WORKER_REPLY_UNDECODABLE = 'Worker応答を復元できませんでした';
export const WORKER_SEND_FAILED = 'Workerへ要求を送信できませんでした';
export const WORKER_TIMEOUT_INVALID = 'Worker timeoutは正の有限値である必要があります';
