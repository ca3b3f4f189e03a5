// What the tab shows while a native comparison runs: the common progress
// form (percent, stage, message) with the native engine's stage texts.

import { isTerminalPhase } from '../contract/enums';
import { pipelineStageLabel } from '../contract/labels';
import type { NativeComparisonSnapshot } from './nativeComparisonClient';

export const QUEUED_TEXT = 'Vantorで比較待機中…';
export const RUNNING_TEXT = 'Vantorで比較中…';
export const CANCEL_REQUESTED_TEXT = 'キャンセル要求済み';
export const FAILED_TEXT = 'ネイティブ比較に失敗しました';

export interface NativeProgressView {
  readonly title: string;
  readonly percent: number;
  /** The pipeline stage in words. */
  readonly stage: string;
  readonly message: string | null;
  readonly canCancel: boolean;
}

export function nativeProgressView(snapshot: NativeComparisonSnapshot): NativeProgressView {
  const job = snapshot.runtime?.session.job ?? null;
  if (job === null) {
    return {
      title: snapshot.status === 'failed' ? FAILED_TEXT : QUEUED_TEXT,
      percent: 0,
      stage: pipelineStageLabel(null),
      message: null,
      canCancel: false,
    };
  }
  const requested = job.cancellation.requestedAt !== null && !isTerminalPhase(job.phase);
  const title =
    job.phase === 'failed'
      ? FAILED_TEXT
      : requested
        ? CANCEL_REQUESTED_TEXT
        : job.phase === 'queued'
          ? QUEUED_TEXT
          : RUNNING_TEXT;
  return {
    title,
    percent: job.progress.percent,
    stage: pipelineStageLabel(job.progress.pipelineStage),
    message: job.progress.message,
    canCancel: snapshot.status === 'active' && job.cancellation.canCancel,
  };
}
