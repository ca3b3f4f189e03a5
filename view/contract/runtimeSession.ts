import { classifyFailureMessage } from './classifyFailure';
import {
  PIPELINE_STAGES,
  isTerminalPhase,
  type CancellationReason,
  type ErrorCategory,
  type PipelineStage,
} from './enums';
import { unwrap } from './issues';
import { queuedJob, type ComparisonJob, type JobState } from './job';
import {
  ComparisonJobTransitionError,
  StaleRuntimeComparisonJobError,
  StaleRuntimeComparisonObservationError,
} from './jobErrors';
import { requestCancellation, retryJob } from './jobRetry';
import { transitionJob } from './jobTransition';
import type { JsonObject } from './jsonValue';
import { parseRuntimeJobStatus, type RuntimeJobStatus } from './runtimeStatus';
import {
  parseComparisonSession,
  parseRuntimeComparisonStart,
  type ComparisonSession,
  type RuntimeComparisonStart,
} from './session';
import { isBefore, isTimestamp } from './timestamp';

/** A native comparison as the view layer tracks it: the session and the engine's result id. */
export interface RuntimeSession {
  readonly session: ComparisonSession;
  readonly backendSessionId: string | null;
}

const RUNTIME_MAX_ATTEMPTS = 3;
const MESSAGE_LIMIT = 4096;
const ERROR_LIMIT = 16384;

const ENGINE_STAGE_MAP: Readonly<Record<string, PipelineStage>> = {
  readingLeft: 'decode',
  readingRight: 'decode',
  normalizing: 'normalize',
  matching: 'match',
  aligning: 'align',
  comparing: 'compare',
  indexing: 'group',
  grouping: 'group',
  reviewing: 'review',
  exporting: 'export',
  finalizing: 'finalize',
  ...Object.fromEntries(PIPELINE_STAGES.map((stage) => [stage, stage])),
};

/** The pipeline stage of a native engine stage name, or null for names it does not know. */
export function mapEngineStage(stage: string): PipelineStage | null {
  return Object.hasOwn(ENGINE_STAGE_MAP, stage) ? (ENGINE_STAGE_MAP[stage] ?? null) : null;
}

function checkObservation(current: RuntimeSession, observedAt: string): void {
  if (!isTimestamp(observedAt))
    throw new TypeError(`observation time is not a timestamp: ${observedAt}`);
  const previous = current.session.updatedAt;
  if (isBefore(observedAt, previous)) {
    throw new StaleRuntimeComparisonObservationError(observedAt, previous);
  }
}

function jobStateOf(current: RuntimeSession): JobState {
  return { job: current.session.job, backendSessionId: current.backendSessionId };
}

function withJob(
  current: RuntimeSession,
  next: JobState,
  observedAt: string,
  extra: Partial<ComparisonSession> = {},
): RuntimeSession {
  const session = unwrap(
    'ComparisonSession',
    parseComparisonSession({ ...current.session, ...extra, job: next.job, updatedAt: observedAt }),
  );
  return { session, backendSessionId: next.backendSessionId };
}

export function startRuntimeSession(start: RuntimeComparisonStart): RuntimeSession {
  const begun = unwrap('RuntimeComparisonStart', parseRuntimeComparisonStart(start));
  const at = begun.observedAt;
  const session = unwrap(
    'ComparisonSession',
    parseComparisonSession({
      schemaVersion: 1,
      id: begun.id,
      title: begun.title,
      kind: begun.kind,
      operation: begun.operation,
      createdAt: at,
      updatedAt: at,
      inputs: begun.inputs,
      profile: begun.profile,
      job: queuedJob(begun.startedJob.jobId, at, { maxAttempts: RUNTIME_MAX_ATTEMPTS }),
      artifactIds: [],
      changeIds: [],
      resultHash: null,
      extensions: {},
    }),
  );
  return { session, backendSessionId: null };
}

/** Starts the next attempt after a retryable failure; results of the failed attempt are dropped. */
export function retryRuntimeSession(
  current: RuntimeSession,
  startedJob: { readonly jobId: string },
  observedAt: string,
): RuntimeSession {
  checkObservation(current, observedAt);
  const next = retryJob(jobStateOf(current), startedJob.jobId, observedAt);
  return withJob(current, next, observedAt, { artifactIds: [], changeIds: [], resultHash: null });
}

function readStatus(current: RuntimeSession, status: RuntimeJobStatus): RuntimeJobStatus {
  const parsed = unwrap('RuntimeJobStatus', parseRuntimeJobStatus(status));
  if (parsed.jobId !== current.session.job.jobId) {
    throw new StaleRuntimeComparisonJobError(parsed.jobId, current.session.job.jobId);
  }
  return parsed;
}

function repeatsTerminalState(current: RuntimeSession, status: RuntimeJobStatus): boolean {
  const { job } = current.session;
  return (
    isTerminalPhase(job.phase) &&
    status.phase === job.phase &&
    status.progress === job.progress.percent &&
    status.stage === job.progress.stage &&
    status.sessionId === current.backendSessionId &&
    status.error === (job.error?.message ?? null)
  );
}

function observedJob(job: ComparisonJob, status: RuntimeJobStatus, at: string): ComparisonJob {
  const { phase } = status;
  const active = !isTerminalPhase(phase);
  const pipelineStage =
    phase === 'queued' ? null : (mapEngineStage(status.stage) ?? job.progress.pipelineStage);
  const failure = phase === 'failed' ? (status.error ?? '比較ジョブが失敗しました') : null;
  const classification = failure === null ? null : classifyFailureMessage(failure);
  const requestedAt =
    phase === 'cancelled' ? (job.cancellation.requestedAt ?? at) : job.cancellation.requestedAt;
  const reason =
    phase === 'cancelled' ? (job.cancellation.reason ?? 'engine') : job.cancellation.reason;
  const canRetry =
    classification !== null &&
    classification.retryable &&
    job.retry.attempt < job.retry.maxAttempts;
  return {
    ...job,
    phase,
    progress: {
      ...job.progress,
      percent: status.progress,
      pipelineStage,
      stage: status.stage,
      message: failure === null ? null : failure.slice(0, MESSAGE_LIMIT),
      updatedAt: at,
    },
    cancellation: {
      canCancel: job.cancellation.canCancel && active && requestedAt === null,
      requestedAt,
      acknowledgedAt: phase === 'cancelled' ? at : null,
      reason,
    },
    retry: { ...job.retry, canRetry, scheduledAt: canRetry ? job.retry.scheduledAt : null },
    startedAt: job.startedAt ?? (phase === 'running' || phase === 'completed' ? at : null),
    finishedAt: active ? null : at,
    error:
      failure === null || classification === null
        ? null
        : {
            code: 'NATIVE_COMPARISON_ERROR',
            category: classification.category,
            message: failure,
            pipelineStage,
            retryable: classification.retryable,
            occurredAt: at,
            details: { engineStage: status.stage },
          },
  };
}

/**
 * Applies a status polled from the native engine. A status that repeats the current terminal
 * state changes nothing (the same object comes back); any other change goes through
 * `transitionJob`, so a changed terminal status is rejected.
 */
export function observeRuntimeStatus(
  current: RuntimeSession,
  status: RuntimeJobStatus,
  observedAt: string,
): RuntimeSession {
  checkObservation(current, observedAt);
  const observed = readStatus(current, status);
  if (repeatsTerminalState(current, observed)) return current;
  const candidate: JobState = {
    job: observedJob(current.session.job, observed, observedAt),
    backendSessionId: observed.phase === 'completed' ? observed.sessionId : null,
  };
  return withJob(current, transitionJob(jobStateOf(current), candidate), observedAt);
}

/**
 * The engine has finished; while the view reads the result summary the job shows 99 % in
 * `finalize`. The completed status, observed afterwards, finishes it.
 */
export function beginResultFinalization(
  current: RuntimeSession,
  status: RuntimeJobStatus,
  observedAt: string,
): RuntimeSession {
  checkObservation(current, observedAt);
  const observed = readStatus(current, status);
  const { job } = current.session;
  if (observed.phase !== 'completed') {
    throw new ComparisonJobTransitionError(
      job.phase,
      'running',
      'result finalization requires a completed runtime status',
    );
  }
  const candidate: JobState = {
    job: {
      ...job,
      phase: 'running',
      progress: {
        ...job.progress,
        percent: 99,
        pipelineStage: 'finalize',
        stage: 'finalizing',
        message: '比較結果を読み込んでいます',
        updatedAt: observedAt,
      },
      cancellation: { ...job.cancellation, canCancel: false },
      retry: { ...job.retry, canRetry: false, scheduledAt: null },
      startedAt: job.startedAt ?? observedAt,
      finishedAt: null,
      error: null,
    },
    backendSessionId: null,
  };
  return withJob(current, transitionJob(jobStateOf(current), candidate), observedAt);
}

export function cancelRuntimeSession(
  current: RuntimeSession,
  requestedAt: string,
  reason: CancellationReason = 'user',
): RuntimeSession {
  checkObservation(current, requestedAt);
  return withJob(
    current,
    requestCancellation(jobStateOf(current), requestedAt, reason),
    requestedAt,
  );
}

export interface RuntimeFailureOverrides {
  readonly code?: string;
  readonly category?: ErrorCategory;
  readonly pipelineStage?: PipelineStage;
  /** The free engine stage name shown with the failure; "runtimeFailed" by default. */
  readonly engineStage?: string;
  readonly retryable?: boolean;
  readonly details?: JsonObject;
}

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && error !== null && 'message' in error) {
    return typeof error.message === 'string' ? error.message : '';
  }
  return '';
}

/**
 * Fails the active job because something between the view and the engine broke (a command
 * failed, a result could not be read). Ignored for a job that has already ended.
 */
export function failRuntimeSession(
  current: RuntimeSession,
  error: unknown,
  observedAt: string,
  overrides: RuntimeFailureOverrides = {},
): RuntimeSession {
  checkObservation(current, observedAt);
  const { job } = current.session;
  if (isTerminalPhase(job.phase)) return current;
  const message = (failureText(error).trim() || '比較runtimeで不明なエラーが発生しました').slice(
    0,
    ERROR_LIMIT,
  );
  const classification = classifyFailureMessage(message);
  const category = overrides.category ?? classification.category;
  const retryable = overrides.retryable ?? classification.retryable;
  const pipelineStage = overrides.pipelineStage ?? job.progress.pipelineStage;
  const canRetry = retryable && job.retry.attempt < job.retry.maxAttempts;
  const candidate: JobState = {
    job: {
      ...job,
      phase: 'failed',
      progress: {
        ...job.progress,
        pipelineStage,
        stage: overrides.engineStage ?? 'runtimeFailed',
        message: message.slice(0, MESSAGE_LIMIT),
        updatedAt: observedAt,
      },
      cancellation: { ...job.cancellation, canCancel: false },
      retry: { ...job.retry, canRetry, scheduledAt: canRetry ? job.retry.scheduledAt : null },
      finishedAt: observedAt,
      error: {
        code: overrides.code ?? 'RUNTIME_BOUNDARY_ERROR',
        category,
        message,
        pipelineStage,
        retryable,
        occurredAt: observedAt,
        details: overrides.details ?? {},
      },
    },
    backendSessionId: null,
  };
  return withJob(current, transitionJob(jobStateOf(current), candidate), observedAt);
}
