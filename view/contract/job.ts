import { z } from 'zod';
import {
  cancellationReasonSchema,
  errorCategorySchema,
  isTerminalPhase,
  jobPhaseSchema,
  pipelineStageSchema,
} from './enums';
import { defineRecord, type RuleContext } from './issues';
import { jsonObjectSchema } from './jsonValue';
import {
  boundedString,
  identifierSchema,
  jobIdSchema,
  nonNegativeIntegerSchema,
  positiveIntegerSchema,
  timestampSchema,
} from './primitives';
import { isBefore } from './timestamp';

export const jobProgressStructure = z.strictObject({
  percent: z.int().min(0).max(100),
  pipelineStage: pipelineStageSchema.nullable(),
  stage: boundedString(1, 256),
  completedUnits: nonNegativeIntegerSchema.nullable(),
  totalUnits: nonNegativeIntegerSchema.nullable(),
  message: boundedString(0, 4096).nullable(),
  updatedAt: timestampSchema,
});
export type JobProgress = z.infer<typeof jobProgressStructure>;

export const jobCancellationStructure = z.strictObject({
  canCancel: z.boolean(),
  requestedAt: timestampSchema.nullable(),
  acknowledgedAt: timestampSchema.nullable(),
  reason: cancellationReasonSchema.nullable(),
});
export type JobCancellation = z.infer<typeof jobCancellationStructure>;

export const jobRetryStructure = z.strictObject({
  attempt: positiveIntegerSchema,
  maxAttempts: positiveIntegerSchema,
  canRetry: z.boolean(),
  retryOfJobId: identifierSchema.nullable(),
  scheduledAt: timestampSchema.nullable(),
});
export type JobRetry = z.infer<typeof jobRetryStructure>;

export const jobErrorStructure = z.strictObject({
  code: boundedString(1, 256),
  category: errorCategorySchema,
  message: boundedString(1, 16384),
  pipelineStage: pipelineStageSchema.nullable(),
  retryable: z.boolean(),
  occurredAt: timestampSchema,
  details: jsonObjectSchema,
});
export type JobError = z.infer<typeof jobErrorStructure>;

export const comparisonJobStructure = z.strictObject({
  schemaVersion: z.literal(1),
  // An empty id is the one structural issue whose message is fixed.
  jobId: jobIdSchema,
  phase: jobPhaseSchema,
  progress: jobProgressStructure,
  cancellation: jobCancellationStructure,
  retry: jobRetryStructure,
  queuedAt: timestampSchema,
  startedAt: timestampSchema.nullable(),
  finishedAt: timestampSchema.nullable(),
  error: jobErrorStructure.nullable(),
});
export type ComparisonJob = z.infer<typeof comparisonJobStructure>;

/**
 * A job just queued at `at`: nothing done, cancellable, no error. A retry says which attempt it
 * is and of which job; a first attempt is the default.
 */
export function queuedJob(
  jobId: string,
  at: string,
  retry: { attempt?: number; maxAttempts?: number; retryOfJobId?: string | null } = {},
): ComparisonJob {
  return {
    schemaVersion: 1,
    jobId,
    phase: 'queued',
    progress: {
      percent: 0,
      pipelineStage: null,
      stage: 'queued',
      completedUnits: null,
      totalUnits: null,
      message: null,
      updatedAt: at,
    },
    cancellation: { canCancel: true, requestedAt: null, acknowledgedAt: null, reason: null },
    retry: {
      attempt: retry.attempt ?? 1,
      maxAttempts: retry.maxAttempts ?? 3,
      canRetry: false,
      retryOfJobId: retry.retryOfJobId ?? null,
      scheduledAt: null,
    },
    queuedAt: at,
    startedAt: null,
    finishedAt: null,
    error: null,
  };
}

export function checkComparisonJob(job: ComparisonJob, context: RuleContext): void {
  const { progress, cancellation, retry, phase } = job;
  const terminal = isTerminalPhase(phase);
  if (
    progress.completedUnits !== null &&
    progress.totalUnits !== null &&
    progress.completedUnits > progress.totalUnits
  ) {
    context.issue(['progress', 'completedUnits'], '完了数は総数以下である必要があります');
  }
  if (cancellation.acknowledgedAt !== null && cancellation.requestedAt === null) {
    context.issue(['cancellation', 'acknowledgedAt'], 'キャンセル確認には要求日時が必要です');
  }
  if (cancellation.reason !== null && cancellation.requestedAt === null) {
    context.issue(['cancellation', 'reason'], 'キャンセル理由には要求日時が必要です');
  }
  if (retry.attempt > retry.maxAttempts) {
    context.issue(['retry', 'attempt'], '試行回数は最大試行回数以下である必要があります');
  }
  if (retry.scheduledAt !== null && !retry.canRetry) {
    context.issue(['retry', 'scheduledAt'], '再試行不可のジョブに再試行予定は設定できません');
  }
  if (terminal && job.finishedAt === null) {
    context.issue(['finishedAt'], '完了状態には終了日時が必要です');
  }
  if (!terminal && job.finishedAt !== null) {
    context.issue(['finishedAt'], '実行中のジョブに終了日時は設定できません');
  }
  if (phase === 'queued' && job.startedAt !== null) {
    context.issue(['startedAt'], '待機中のジョブに開始日時は設定できません');
  }
  if ((phase === 'running' || phase === 'completed') && job.startedAt === null) {
    context.issue(['startedAt'], '開始済みのジョブには開始日時が必要です');
  }
  if (phase === 'completed' && progress.percent !== 100) {
    context.issue(['progress', 'percent'], '完了したジョブの進捗は100%である必要があります');
  }
  if (phase === 'failed' && job.error === null) {
    context.issue(['error'], '失敗したジョブには構造化エラーが必要です');
  }
  if (phase !== 'failed' && job.error !== null) {
    context.issue(['error'], 'エラーは失敗したジョブにだけ設定できます');
  }
  if (phase === 'cancelled' && cancellation.requestedAt === null) {
    context.issue(
      ['cancellation', 'requestedAt'],
      'キャンセル済みジョブにはキャンセル要求日時が必要です',
    );
  }
  if (terminal && cancellation.canCancel) {
    context.issue(['cancellation', 'canCancel'], '終了したジョブはキャンセルできません');
  }
  if (phase === 'cancelled' && cancellation.acknowledgedAt === null) {
    context.issue(['cancellation', 'acknowledgedAt'], 'キャンセル済みジョブには確認日時が必要です');
  }
  if (phase !== 'cancelled' && cancellation.acknowledgedAt !== null) {
    context.issue(
      ['cancellation', 'acknowledgedAt'],
      'キャンセル確認日時はキャンセル済みジョブにだけ設定できます',
    );
  }
  if (
    retry.canRetry &&
    !(phase === 'failed' && job.error?.retryable === true && retry.attempt < retry.maxAttempts)
  ) {
    context.issue(['retry', 'canRetry'], '再試行可能状態とエラー／試行回数が一致しません');
  }
  if (job.startedAt !== null && isBefore(job.startedAt, job.queuedAt)) {
    context.issue(['startedAt'], '開始日時は待機日時以降である必要があります');
  }
  if (job.finishedAt !== null && isBefore(job.finishedAt, job.startedAt ?? job.queuedAt)) {
    context.issue(['finishedAt'], '終了日時は開始日時以降である必要があります');
  }
}

export const comparisonJobRecord = defineRecord(
  'ComparisonJob',
  comparisonJobStructure,
  checkComparisonJob,
);
export const comparisonJobSchema = comparisonJobRecord.schema;
export const parseComparisonJob = comparisonJobRecord.parse;

/** A job and the id of the result the native engine holds for it (`completed` only). */
export const jobStateStructure = z.strictObject({
  job: comparisonJobStructure,
  backendSessionId: identifierSchema.nullable(),
});
export type JobState = z.infer<typeof jobStateStructure>;

export function checkJobState(state: JobState, context: RuleContext): void {
  checkComparisonJob(state.job, context.at('job'));
  if (state.job.phase === 'completed' && state.backendSessionId === null) {
    context.issue(['backendSessionId'], '完了したジョブには結果session IDが必要です');
  }
  if (state.job.phase !== 'completed' && state.backendSessionId !== null) {
    context.issue(['backendSessionId'], '結果session IDは完了したジョブにだけ設定できます');
  }
}

export const jobStateRecord = defineRecord('JobState', jobStateStructure, checkJobState);
export const jobStateSchema = jobStateRecord.schema;
export const parseJobState = jobStateRecord.parse;
