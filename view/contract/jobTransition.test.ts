import { describe, expect, it } from 'vitest';
import type { ComparisonJob, JobState } from './job';
import { ComparisonJobTransitionError } from './jobErrors';
import { validateJobState } from './jobState';
import { transitionJob } from './jobTransition';
import * as f from './testing/fixtures';

function violationOf(run: () => unknown): string {
  try {
    run();
  } catch (error) {
    if (error instanceof ComparisonJobTransitionError) return error.violation;
    throw error;
  }
  throw new Error('expected a ComparisonJobTransitionError');
}

const { state } = f;
const running = f.runningJob();
const requested: ComparisonJob = {
  ...running,
  progress: { ...running.progress, updatedAt: f.T2 },
  cancellation: { canCancel: false, requestedAt: f.T2, acknowledgedAt: null, reason: 'user' },
};
const later = (job: ComparisonJob, at = f.T3): ComparisonJob => ({
  ...job,
  progress: { ...job.progress, updatedAt: at },
});

describe('validateJobState', () => {
  it.each([
    ['queued', f.queuedJob()],
    ['running', running],
    ['completed', f.completedJob()],
    ['failed', f.failedJob()],
    ['cancelled', f.cancelledJob()],
    ['running with a requested cancellation', requested],
  ])('accepts a valid %s state', (_name, job) => {
    const valid = state(job);
    expect(validateJobState(valid)).toEqual(valid);
  });

  const failed = f.failedJob();
  it.each<[string, JobState, string]>([
    [
      'an error at another time',
      state({ ...failed, error: { ...failed.error!, occurredAt: f.T1 } }),
      'error occurrence must agree with finishedAt',
    ],
    [
      'an error in another stage',
      state({ ...failed, error: { ...failed.error!, pipelineStage: 'match' } }),
      'error and progress pipeline stages must agree',
    ],
    [
      'a first attempt with a predecessor',
      state({ ...running, retry: { ...running.retry, retryOfJobId: 'job-0' } }),
      'first attempt cannot reference another job',
    ],
    [
      'a later attempt without a predecessor',
      state({ ...running, retry: { ...running.retry, attempt: 2 } }),
      'later attempt requires a distinct predecessor job',
    ],
    [
      'a later attempt that is its own predecessor',
      state({ ...running, retry: { ...running.retry, attempt: 2, retryOfJobId: 'job-1' } }),
      'later attempt requires a distinct predecessor job',
    ],
    [
      'a retryable failure not offered for retry',
      state({ ...failed, retry: { ...failed.retry, canRetry: false } }),
      'retry availability does not match failure policy',
    ],
    [
      'a retry scheduled before the failure',
      state({ ...failed, retry: { ...failed.retry, scheduledAt: f.T1 } }),
      'retry schedule predates the failure',
    ],
    [
      'progress before the queue time',
      state({ ...f.queuedJob(), queuedAt: f.T1 }),
      'progress.updatedAt predates queuedAt',
    ],
    [
      'progress before the start',
      state({ ...running, startedAt: f.T2, progress: { ...running.progress, updatedAt: f.T1 } }),
      'progress.updatedAt predates startedAt',
    ],
    [
      'a finish apart from the last progress',
      state({ ...f.completedJob(), finishedAt: f.T3 }),
      'terminal progress and finishedAt must agree',
    ],
    [
      'a request that leaves the job cancellable',
      state({ ...requested, cancellation: { ...requested.cancellation, canCancel: true } }),
      'cancellation request metadata is inconsistent',
    ],
    [
      'a request before the queue time',
      state({
        ...requested,
        cancellation: { ...requested.cancellation, requestedAt: '2024-05-01T09:00:00Z' },
      }),
      'cancellation request predates queuedAt',
    ],
    [
      'a request after the last progress',
      state({ ...requested, cancellation: { ...requested.cancellation, requestedAt: f.T3 } }),
      'cancellation request follows current progress',
    ],
    [
      'an acknowledgement before the request',
      state({
        ...f.cancelledJob(),
        cancellation: { ...f.cancelledJob().cancellation, acknowledgedAt: f.T1 },
      }),
      'cancellation acknowledgement predates request',
    ],
    [
      'a completed job without a backend session',
      { job: f.completedJob(), backendSessionId: null },
      'completed job requires a backend session',
    ],
    [
      'a backend session on a failed job',
      { job: failed, backendSessionId: 'session-1' },
      'backend session belongs only to a completed job',
    ],
    [
      'a record rule',
      state({ ...running, progress: { ...running.progress, completedUnits: 20 } }),
      'job record is invalid at job.progress.completedUnits: 完了数は総数以下である必要があります',
    ],
  ])('rejects %s', (_name, value, violation) => {
    expect(violationOf(() => validateJobState(value))).toBe(violation);
  });

  it('names the phase as both ends of the transition', () => {
    expect(() => validateJobState({ job: f.completedJob(), backendSessionId: null })).toThrow(
      'comparison job cannot transition from completed to completed: completed job requires a backend session',
    );
  });

  it('rejects a malformed state with its first structural issue', () => {
    const value = {
      job: { ...running, phase: 'paused' },
      backendSessionId: null,
    } as unknown as JobState;
    expect(violationOf(() => validateJobState(value))).toMatch(
      /^job state is malformed at job\.phase: /,
    );
  });
});

describe('transitionJob', () => {
  it('moves a queued job to running and on to completed', () => {
    const next = transitionJob(state(f.queuedJob()), state(running));
    expect(next).toEqual(state(running));
    expect(transitionJob(next, state(f.completedJob())).job.phase).toBe('completed');
  });

  it('lets a running job go to 99 percent but never to 100 before it completes', () => {
    const at99 = { ...running, progress: { ...running.progress, percent: 99, updatedAt: f.T2 } };
    expect(transitionJob(state(running), state(at99)).job.progress.percent).toBe(99);
    const at100 = { ...at99, progress: { ...at99.progress, percent: 100 } };
    expect(violationOf(() => transitionJob(state(running), state(at100)))).toBe(
      'running progress must remain below 100 percent',
    );
  });

  it('keeps a queued job free of any pipeline stage', () => {
    const staged = {
      ...f.queuedJob(),
      progress: { ...f.queuedJob().progress, pipelineStage: 'decode' as const },
    };
    expect(violationOf(() => transitionJob(state(f.queuedJob()), state(staged)))).toBe(
      'queued progress must remain at preflight',
    );
  });

  it('lets completion win over a requested cancellation, which stays unacknowledged', () => {
    const done: ComparisonJob = {
      ...requested,
      phase: 'completed',
      progress: { ...requested.progress, percent: 100, updatedAt: f.T3 },
      finishedAt: f.T3,
    };
    const next = transitionJob(state(requested), state(done));
    expect(next.job.phase).toBe('completed');
    expect(next.job.cancellation).toEqual({
      canCancel: false,
      requestedAt: f.T2,
      acknowledgedAt: null,
      reason: 'user',
    });
  });

  it('accepts an identical terminal state and rejects any change to it', () => {
    expect(transitionJob(state(f.completedJob()), state(f.completedJob()))).toEqual(
      state(f.completedJob()),
    );
    const changed = {
      ...f.completedJob(),
      progress: { ...f.completedJob().progress, stage: 'done' },
    };
    expect(violationOf(() => transitionJob(state(f.completedJob()), state(changed)))).toBe(
      'terminal job state is immutable',
    );
    expect(
      violationOf(() =>
        transitionJob(state(f.completedJob()), state(f.completedJob(), 'session-2')),
      ),
    ).toBe('terminal backend session is immutable');
  });

  const cancelledFromRequest: ComparisonJob = {
    ...requested,
    phase: 'cancelled',
    progress: { ...requested.progress, updatedAt: f.T3 },
    cancellation: { ...requested.cancellation, acknowledgedAt: f.T3 },
    finishedAt: f.T3,
  };

  it.each<[string, ComparisonJob, ComparisonJob, string]>([
    ['a new job id', running, { ...later(running), jobId: 'job-2' }, 'jobId is immutable'],
    [
      'a running job going back to queued',
      running,
      { ...f.queuedJob(), progress: { ...f.queuedJob().progress, updatedAt: f.T3 } },
      'phase transition is not allowed',
    ],
    [
      'a failed job going to completed',
      f.failedJob(),
      f.completedJob(),
      'phase transition is not allowed',
    ],
    [
      'a new queue time',
      f.queuedJob(),
      { ...later(f.queuedJob()), queuedAt: f.T1 },
      'queuedAt is immutable',
    ],
    [
      'a new attempt number',
      running,
      { ...later(running), retry: { ...running.retry, attempt: 2, retryOfJobId: 'job-0' } },
      'retry.attempt is immutable within one job',
    ],
    [
      'a new maximum',
      running,
      { ...later(running), retry: { ...running.retry, maxAttempts: 5 } },
      'retry.maxAttempts is immutable within one job',
    ],
    [
      'a new start time',
      running,
      { ...later(running), startedAt: f.T2 },
      'startedAt is immutable once set',
    ],
    [
      'a start time set by a failure',
      f.queuedJob(),
      {
        ...f.failedJob(false),
        progress: { ...f.failedJob(false).progress, pipelineStage: null },
        error: { ...f.failedJob(false).error!, pipelineStage: null },
      },
      'only started work may set startedAt',
    ],
    ['progress going back in time', later(running), running, 'progress.updatedAt moved backwards'],
    [
      'a lower percent',
      running,
      later({ ...running, progress: { ...running.progress, percent: 39 } }),
      'progress percent moved backwards',
    ],
    [
      'a dropped pipeline stage',
      running,
      later({ ...running, progress: { ...running.progress, pipelineStage: null } }),
      'pipeline stage cannot be discarded',
    ],
    [
      'an earlier pipeline stage',
      running,
      later({ ...running, progress: { ...running.progress, pipelineStage: 'match' } }),
      'pipeline stage moved backwards',
    ],
    [
      'fewer completed units',
      running,
      later({ ...running, progress: { ...running.progress, completedUnits: 3 } }),
      'completed units moved backwards',
    ],
    [
      'completed units that vanish',
      running,
      later({ ...running, progress: { ...running.progress, completedUnits: null } }),
      'completed units moved backwards',
    ],
    [
      'a changed total',
      running,
      later({ ...running, progress: { ...running.progress, totalUnits: 12 } }),
      'known total units are immutable',
    ],
    [
      'a request with another reason',
      requested,
      later({ ...requested, cancellation: { ...requested.cancellation, reason: 'timeout' } }),
      'cancellation request is immutable',
    ],
    [
      'a new request before the last progress',
      running,
      {
        ...requested,
        progress: { ...requested.progress, updatedAt: f.T1 },
        cancellation: { ...requested.cancellation, requestedAt: f.T0 },
      },
      'cancellation request predates current progress',
    ],
    [
      'a cancellation without acknowledgement',
      requested,
      {
        ...cancelledFromRequest,
        cancellation: { ...cancelledFromRequest.cancellation, acknowledgedAt: null },
      },
      'cancelled job requires request and acknowledgement',
    ],
    [
      'an acknowledgement before the finish',
      requested,
      {
        ...cancelledFromRequest,
        progress: { ...cancelledFromRequest.progress, updatedAt: f.T4 },
        finishedAt: f.T4,
      },
      'cancellation acknowledgement must agree with finishedAt',
    ],
    [
      'an acknowledgement on a job that goes on running',
      requested,
      later({ ...requested, cancellation: { ...requested.cancellation, acknowledgedAt: f.T3 } }),
      'only cancelled job may acknowledge cancellation',
    ],
    [
      'an active job with a finish time',
      running,
      { ...later(running), finishedAt: f.T3 },
      'active job cannot have finishedAt',
    ],
  ])('rejects %s', (_name, before, after, violation) => {
    expect(violationOf(() => transitionJob(state(before), state(after)))).toBe(violation);
  });

  it('accepts a cancellation acknowledged after its request', () => {
    expect(transitionJob(state(requested), state(cancelledFromRequest)).job.phase).toBe(
      'cancelled',
    );
  });

  it('names both phases in the message and leaves the previous state as it was', () => {
    const previous = state(running);
    const snapshot = structuredClone(previous);
    expect(() => transitionJob(previous, state(f.queuedJob()))).toThrow(
      'comparison job cannot transition from running to queued: phase transition is not allowed',
    );
    expect(previous).toEqual(snapshot);
  });
});
