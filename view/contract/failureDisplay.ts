import type { JobError } from './job';
import { PIPELINE_STAGE_LABELS } from './labels';

export type RetryAvailability = 'available' | 'exhausted' | 'unavailable';

export interface FailureDisplayModel {
  readonly title: string;
  readonly message: string;
  readonly stageLine: string;
  readonly retryStateLabel: string;
  readonly code: string;
  readonly attemptLine: string;
  readonly retryButtonLabel: string;
  readonly retryEnabled: boolean;
}

export const FAILURE_TITLE = 'ブラウザでの比較に失敗しました';
export const RETRY_ANNOUNCEMENT = '比較を再試行しています';

const RETRY_STATE_LABELS: Readonly<Record<RetryAvailability, string>> = {
  available: '再試行可能',
  exhausted: '再試行回数の上限',
  unavailable: '再試行不可',
};

export interface RetryView {
  readonly attempt: number;
  readonly maxAttempts: number;
  readonly canRetry: boolean;
}

export function retryAvailability(error: JobError, retry: RetryView): RetryAvailability {
  if (retry.canRetry) return 'available';
  if (error.retryable && retry.attempt >= retry.maxAttempts) return 'exhausted';
  return 'unavailable';
}

/** What the failure display of a worker comparison says, kept apart from how it is drawn. */
export function describeWorkerFailure(error: JobError, retry: RetryView): FailureDisplayModel {
  const availability = retryAvailability(error, retry);
  const stage = error.pipelineStage === null ? '不明' : PIPELINE_STAGE_LABELS[error.pipelineStage];
  return {
    title: FAILURE_TITLE,
    message: error.message,
    stageLine: `工程: ${stage}`,
    retryStateLabel: RETRY_STATE_LABELS[availability],
    code: error.code,
    attemptLine: `試行 ${retry.attempt} / ${retry.maxAttempts}`,
    retryButtonLabel: availability === 'available' ? '再試行' : '再試行不可',
    retryEnabled: availability === 'available',
  };
}
