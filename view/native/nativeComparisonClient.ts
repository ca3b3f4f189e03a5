// One native comparison of a tab, from the start of its job to the summary of
// its result. The job is followed two ways, by the engine's status events and
// by polling every 75 ms, and each status moves the tab's runtime session; the
// client owns the engine's job and result ids and releases them when the
// comparison is no longer needed.
//
// Events and polls race, so a status older than the one already applied (a
// lower phase, progress or stage) is skipped instead of being treated as a
// step backwards.

import { classifyFailureMessage } from '../contract/classifyFailure';
import { isTerminalPhase, type JobPhase } from '../contract/enums';
import type { JobError } from '../contract/job';
import {
  StaleRuntimeComparisonJobError,
  StaleRuntimeComparisonObservationError,
} from '../contract/jobErrors';
import {
  beginResultFinalization,
  cancelRuntimeSession,
  failRuntimeSession,
  observeRuntimeStatus,
  retryRuntimeSession,
  startRuntimeSession,
  type RuntimeSession,
} from '../contract/runtimeSession';
import type { ComparisonInput } from '../contract/session';
import type { RetryView } from '../contract/failureDisplay';
import { computeSettingsHash } from '../contract/resultHash';
import {
  BUILT_IN_EXACT_ID,
  BUILT_IN_IGNORE_WHITESPACE_ID,
  textSettings,
} from '../text/profiles/builtInProfiles';
import type { NativeEngineApi } from './nativeApi';
import { INVALID_ANSWER, NativeResultError, readSummary } from './nativeChecks';
import {
  jobStatusSchema,
  type ComparisonSummary as NativeSummary,
  type NativeJobStatus,
} from './nativeCommands';

export const POLL_INTERVAL_MS = 75;
export const REUSED_JOB_ID = 'バックエンドが使用済みの比較ジョブIDを再利用しました: ';
const MAX_START_ATTEMPTS = 3;

export interface NativeSourceRef {
  readonly sourceId: string;
  readonly filename: string;
  readonly size: number;
  readonly modifiedMs: number | null;
}

export interface NativeComparisonRequest {
  readonly left: NativeSourceRef;
  readonly right: NativeSourceRef;
  readonly ignoreWhitespace: boolean;
}

export function sameNativeRequest(a: NativeComparisonRequest, b: NativeComparisonRequest): boolean {
  return (
    a.left.sourceId === b.left.sourceId &&
    a.right.sourceId === b.right.sourceId &&
    a.ignoreWhitespace === b.ignoreWhitespace
  );
}

export type NativeClientStatus =
  'starting' | 'active' | 'finalizing' | 'ready' | 'failed' | 'cancelled' | 'released';

export interface NativeComparisonSnapshot {
  readonly status: NativeClientStatus;
  readonly runtime: RuntimeSession | null;
  readonly summary: NativeSummary | null;
  /** The engine's result, while this client holds it. */
  readonly sessionId: string | null;
  readonly error: JobError | null;
  readonly retry: RetryView;
}

export interface NativeClientDeps {
  readonly api: NativeEngineApi;
  /** ISO timestamps that never go back. */
  readonly now: () => string;
  /** Job ids seen in this window; a backend that hands one out again is refused. */
  readonly usedJobIds: Set<string>;
  readonly setInterval: (run: () => void, ms: number) => unknown;
  readonly clearInterval: (handle: unknown) => void;
  /** Makes the comparison's own id. */
  readonly newId: () => string;
  readonly onError?: (error: unknown) => void;
}

/** A clock for observation times that never runs backwards, even if the system clock does. */
export function monotoneClock(read: () => number = Date.now): () => string {
  let last = 0;
  return () => {
    last = Math.max(last, read());
    return new Date(last).toISOString();
  };
}

const PHASE_RANK: Readonly<Record<JobPhase, number>> = {
  queued: 0,
  running: 1,
  completed: 2,
  failed: 2,
  cancelled: 2,
};
const ENGINE_STAGE_ORDER = [
  'queued',
  'readingLeft',
  'readingRight',
  'comparing',
  'indexing',
  'finalizing',
  'completed',
  'cancelled',
];

/** True when `next` says something `current` has not said yet. */
export function isNewerStatus(current: NativeJobStatus | null, next: NativeJobStatus): boolean {
  if (current === null) return true;
  if (isTerminalPhase(current.phase)) return false;
  const rank = PHASE_RANK[next.phase] - PHASE_RANK[current.phase];
  if (rank !== 0) return rank > 0;
  if (next.progress !== current.progress) return next.progress > current.progress;
  return ENGINE_STAGE_ORDER.indexOf(next.stage) > ENGINE_STAGE_ORDER.indexOf(current.stage);
}

function input(side: 'left' | 'right', source: NativeSourceRef): ComparisonInput {
  return {
    id: `input-${side}`,
    side,
    sourceKind: 'file',
    sourceId: source.sourceId,
    name: source.filename,
    mediaType: 'text/plain',
    sizeBytes: source.size,
    modifiedAt: source.modifiedMs === null ? null : new Date(source.modifiedMs).toISOString(),
    contentHash: null,
  };
}

function profileOf(ignoreWhitespace: boolean) {
  return {
    profileId: ignoreWhitespace ? BUILT_IN_IGNORE_WHITESPACE_ID : BUILT_IN_EXACT_ID,
    revision: 1,
    schemaVersion: 1 as const,
    settingsHash: computeSettingsHash(textSettings('line', ignoreWhitespace ? 'all' : 'none')),
  };
}

const messageOf = (error: unknown) =>
  error instanceof Error ? error.message : typeof error === 'string' ? error : '';

export class NativeComparisonClient {
  private snapshot: NativeComparisonSnapshot;
  private readonly listeners = new Set<() => void>();
  private jobId: string | null = null;
  private jobReleased = true;
  private lastStatus: NativeJobStatus | null = null;
  private poller: unknown = null;
  private polling = false;
  private unlisten: (() => void) | null = null;
  private startAttempts = 0;
  private disposed = false;

  constructor(
    readonly request: NativeComparisonRequest,
    private readonly deps: NativeClientDeps,
  ) {
    this.snapshot = {
      status: 'starting',
      runtime: null,
      summary: null,
      sessionId: null,
      error: null,
      retry: { attempt: 1, maxAttempts: MAX_START_ATTEMPTS, canRetry: false },
    };
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): NativeComparisonSnapshot => this.snapshot;

  /** Starts the first job. */
  start(): void {
    void this.startJob();
  }

  /** The user's cancel; false when there is nothing to cancel. */
  cancel(): boolean {
    const { runtime, status } = this.snapshot;
    if (status !== 'active' || runtime === null || this.jobId === null) return false;
    if (!runtime.session.job.cancellation.canCancel) return false;
    const jobId = this.jobId;
    this.update({ runtime: cancelRuntimeSession(runtime, this.deps.now(), 'user') });
    this.deps.api.cancelJob(jobId).catch((error: unknown) => {
      if (this.jobId === jobId) this.fail(error);
    });
    return true;
  }

  /** The user's "再試行" after a retryable failure. */
  retry(): boolean {
    if (this.snapshot.status !== 'failed' || !this.snapshot.retry.canRetry) return false;
    void this.startJob();
    return true;
  }

  /** Gives the engine back everything this comparison holds; the client is then done. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.stopFollowing();
    this.releaseJob();
    const { sessionId } = this.snapshot;
    if (sessionId !== null) this.releaseSession(sessionId);
    this.update({ status: 'released', sessionId: null });
  }

  private async startJob(): Promise<void> {
    const previous = this.snapshot.runtime;
    this.startAttempts += 1;
    this.update({ status: 'starting', error: null });
    let jobId: string;
    try {
      const { left, right, ignoreWhitespace } = this.request;
      ({ jobId } = await this.deps.api.startComparison({
        leftSourceId: left.sourceId,
        rightSourceId: right.sourceId,
        ignoreWhitespace,
      }));
    } catch (error) {
      if (!this.disposed) this.failToStart(messageOf(error));
      return;
    }
    if (this.disposed) {
      this.deps.api.releaseJob(jobId).catch(this.report);
      return;
    }
    if (this.deps.usedJobIds.has(jobId)) {
      // Not ours to release: the id may belong to another comparison.
      this.failToStart(REUSED_JOB_ID + jobId);
      return;
    }
    this.deps.usedJobIds.add(jobId);
    this.jobId = jobId;
    this.jobReleased = false;
    this.lastStatus = null;
    const at = this.deps.now();
    let runtime: RuntimeSession;
    try {
      runtime =
        previous !== null && previous.session.job.retry.canRetry
          ? retryRuntimeSession(previous, { jobId }, at)
          : startRuntimeSession({
              id: this.deps.newId(),
              title: `${this.request.left.filename} と ${this.request.right.filename}`,
              kind: 'text',
              operation: 'twoWay',
              inputs: [input('left', this.request.left), input('right', this.request.right)],
              profile: profileOf(this.request.ignoreWhitespace),
              startedJob: { jobId },
              observedAt: at,
            });
    } catch (error) {
      this.releaseJob();
      this.failToStart(messageOf(error));
      return;
    }
    this.update({ status: 'active', runtime, error: null, retry: this.retryView(runtime) });
    this.follow(jobId);
  }

  private follow(jobId: string): void {
    this.unlisten = this.deps.api.onJobStatus((payload) => {
      if (typeof payload !== 'object' || payload === null) return;
      if ((payload as { jobId?: unknown }).jobId !== jobId) return;
      this.receive(payload, false);
    });
    this.poller = this.deps.setInterval(() => void this.poll(jobId), POLL_INTERVAL_MS);
    void this.poll(jobId);
  }

  private stopFollowing(): void {
    this.unlisten?.();
    this.unlisten = null;
    if (this.poller !== null) this.deps.clearInterval(this.poller);
    this.poller = null;
  }

  private async poll(jobId: string): Promise<void> {
    if (this.polling || this.jobId !== jobId || this.snapshot.status !== 'active') return;
    this.polling = true;
    try {
      const status = await this.deps.api.getJobStatus(jobId);
      if (this.jobId === jobId) this.receive(status, true);
    } catch (error) {
      if (this.jobId === jobId && this.snapshot.status === 'active') this.fail(error);
    } finally {
      this.polling = false;
    }
  }

  private receive(payload: unknown, polled: boolean): void {
    if (this.snapshot.status !== 'active') return;
    const parsed = jobStatusSchema.safeParse(payload);
    if (!parsed.success) {
      // A broken event is dropped; the next poll tells the truth. A broken poll answer is final.
      if (!polled) return;
      const rule = parsed.error.issues.find((issue) => issue.code === 'custom');
      this.fail(new NativeResultError(rule?.message ?? `${INVALID_ANSWER}（status）`));
      return;
    }
    const status = parsed.data;
    if (!isNewerStatus(this.lastStatus, status)) return;
    this.lastStatus = status;
    if (status.phase === 'completed') {
      void this.finish(status);
      return;
    }
    const runtime = this.snapshot.runtime!;
    let next: RuntimeSession;
    try {
      next = observeRuntimeStatus(runtime, status, this.deps.now());
    } catch (error) {
      if (
        error instanceof StaleRuntimeComparisonJobError ||
        error instanceof StaleRuntimeComparisonObservationError
      ) {
        return;
      }
      this.fail(error);
      return;
    }
    if (isTerminalPhase(status.phase)) {
      this.stopFollowing();
      this.releaseJob();
      this.update({
        status: status.phase === 'cancelled' ? 'cancelled' : 'failed',
        runtime: next,
        error: next.session.job.error,
        retry: this.retryView(next),
      });
      return;
    }
    this.update({ runtime: next });
  }

  private async finish(status: NativeJobStatus): Promise<void> {
    this.stopFollowing();
    const sessionId = status.sessionId!;
    let runtime: RuntimeSession;
    try {
      runtime = beginResultFinalization(this.snapshot.runtime!, status, this.deps.now());
    } catch (error) {
      this.releaseSession(sessionId);
      this.fail(error);
      return;
    }
    this.update({ status: 'finalizing', runtime, sessionId });
    // The job's work is over; its result lives on as the session.
    this.releaseJob();
    let summary: NativeSummary;
    try {
      summary = readSummary(await this.deps.api.getSummary(sessionId), sessionId);
      if (this.disposed) return;
      runtime = observeRuntimeStatus(this.snapshot.runtime!, status, this.deps.now());
    } catch (error) {
      if (this.disposed) return;
      this.releaseSession(sessionId);
      this.update({ sessionId: null });
      this.fail(error);
      return;
    }
    this.update({ status: 'ready', runtime, summary, retry: this.retryView(runtime) });
  }

  private fail(error: unknown): void {
    if (this.disposed) return;
    this.stopFollowing();
    this.releaseJob();
    const { runtime, sessionId } = this.snapshot;
    if (sessionId !== null) this.releaseSession(sessionId);
    if (runtime === null) {
      this.failToStart(messageOf(error));
      return;
    }
    let next = runtime;
    try {
      next = failRuntimeSession(runtime, error, this.deps.now(), {
        code: 'NATIVE_COMPARISON_ERROR',
      });
    } catch (invariant) {
      this.report(invariant);
    }
    const jobError = next.session.job.error ?? this.looseError(messageOf(error));
    this.update({
      status: 'failed',
      runtime: next,
      sessionId: null,
      error: jobError,
      retry: this.retryView(next),
    });
  }

  /** A failure before any job existed: only the message and its class are known. */
  private failToStart(message: string): void {
    this.stopFollowing();
    const error = this.looseError(message);
    this.update({
      status: 'failed',
      error,
      retry: {
        attempt: this.startAttempts,
        maxAttempts: MAX_START_ATTEMPTS,
        canRetry: error.retryable && this.startAttempts < MAX_START_ATTEMPTS,
      },
    });
  }

  private looseError(message: string): JobError {
    const text = message.trim() || '比較runtimeで不明なエラーが発生しました';
    const { category, retryable } = classifyFailureMessage(text);
    return {
      code: 'NATIVE_COMPARISON_ERROR',
      category,
      message: text,
      pipelineStage: null,
      retryable,
      occurredAt: this.deps.now(),
      details: {},
    };
  }

  private retryView(runtime: RuntimeSession): RetryView {
    const { retry } = runtime.session.job;
    return { attempt: retry.attempt, maxAttempts: retry.maxAttempts, canRetry: retry.canRetry };
  }

  private releaseJob(): void {
    if (this.jobId === null || this.jobReleased) return;
    this.jobReleased = true;
    this.deps.api.releaseJob(this.jobId).catch(this.report);
  }

  private releaseSession(sessionId: string): void {
    this.deps.api.releaseSession(sessionId).catch(this.report);
  }

  private readonly report = (error: unknown) => this.deps.onError?.(error);

  private update(change: Partial<NativeComparisonSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
