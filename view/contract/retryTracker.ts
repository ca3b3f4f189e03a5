export interface RetryState {
  readonly jobId: string | null;
  readonly attempt: number;
  readonly maxAttempts: number;
  readonly retryOfJobId: string | null;
  readonly canRetry: boolean;
}

export const DEFAULT_MAX_ATTEMPTS = 3;
export const RETRY_REUSES_JOB_ID = '再試行ジョブは直前のジョブと異なるIDが必要です';

export class RetryTrackerError extends Error {
  override readonly name = 'RetryTrackerError';
}

function initialState(maxAttempts: number): RetryState {
  return { jobId: null, attempt: 1, maxAttempts, retryOfJobId: null, canRetry: false };
}

/**
 * Retry bookkeeping of one comparison input: which attempt runs, and whether "再試行" may be
 * offered after a failure. A change of the input calls `reset`. It is a small store
 * (`subscribe`/`getSnapshot`), so a component reads it with `useSyncExternalStore`.
 */
export class RetryTracker {
  private state: RetryState;
  private pending: { attempt: number; retryOfJobId: string } | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly onRetry: () => void = () => {},
    private readonly maxAttempts = DEFAULT_MAX_ATTEMPTS,
  ) {
    this.state = initialState(maxAttempts);
  }

  getSnapshot = (): RetryState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Records a new job: the pending retry's attempt, or attempt 1 when none is pending. */
  beginJob(jobId: string): RetryState {
    const pending = this.pending;
    if (pending !== null && pending.retryOfJobId === jobId)
      throw new RetryTrackerError(RETRY_REUSES_JOB_ID);
    this.pending = null;
    return this.update({
      jobId,
      attempt: pending?.attempt ?? 1,
      maxAttempts: this.maxAttempts,
      retryOfJobId: pending?.retryOfJobId ?? null,
      canRetry: false,
    });
  }

  /** The current job failed; failures of older jobs are ignored. */
  markFailed(jobId: string, retryable: boolean): RetryState {
    if (jobId !== this.state.jobId) return this.state;
    return this.update({ ...this.state, canRetry: this.allows(retryable) });
  }

  /** A retry could not even start: the failed job stays current and decides again. */
  markJobStartFailed(retryable: boolean): RetryState {
    this.pending = null;
    if (this.state.jobId === null) return this.state;
    return this.update({ ...this.state, canRetry: this.allows(retryable) });
  }

  /** Records a pending retry and starts a new run; false when no retry is offered. */
  requestRetry(): boolean {
    const { jobId, canRetry, attempt } = this.state;
    if (!canRetry || jobId === null) return false;
    this.pending = { attempt: attempt + 1, retryOfJobId: jobId };
    this.update({ ...this.state, canRetry: false });
    this.onRetry();
    return true;
  }

  reset(): RetryState {
    this.pending = null;
    return this.update(initialState(this.maxAttempts));
  }

  private allows(retryable: boolean): boolean {
    return retryable && this.state.attempt < this.state.maxAttempts;
  }

  private update(next: RetryState): RetryState {
    const current = this.state;
    const same =
      current.jobId === next.jobId &&
      current.attempt === next.attempt &&
      current.maxAttempts === next.maxAttempts &&
      current.retryOfJobId === next.retryOfJobId &&
      current.canRetry === next.canRetry;
    if (same) return current;
    this.state = next;
    for (const listener of this.listeners) listener();
    return next;
  }
}
