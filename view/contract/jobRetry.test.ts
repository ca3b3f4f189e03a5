import { describe, expect, it } from 'vitest';
import type { ComparisonJob } from './job';
import { ComparisonJobRetryError, ComparisonJobTransitionError } from './jobErrors';
import { requestCancellation, retryJob } from './jobRetry';
import * as f from './testing/fixtures';

describe('retryJob', () => {
  it('starts a fresh queued attempt that refers back to the failed job', () => {
    const next = retryJob(f.state(f.failedJob()), 'job-2', f.T3);
    expect(next).toEqual({
      job: {
        schemaVersion: 1,
        jobId: 'job-2',
        phase: 'queued',
        progress: {
          percent: 0,
          pipelineStage: null,
          stage: 'queued',
          completedUnits: null,
          totalUnits: null,
          message: null,
          updatedAt: f.T3,
        },
        cancellation: { canCancel: true, requestedAt: null, acknowledgedAt: null, reason: null },
        retry: {
          attempt: 2,
          maxAttempts: 3,
          canRetry: false,
          retryOfJobId: 'job-1',
          scheduledAt: null,
        },
        queuedAt: f.T3,
        startedAt: null,
        finishedAt: null,
        error: null,
      },
      backendSessionId: null,
    });
  });

  const scheduled: ComparisonJob = {
    ...f.failedJob(),
    retry: { ...f.failedJob().retry, scheduledAt: f.T4 },
  };
  it.each<[string, ComparisonJob, string, string, string]>([
    ['a job that did not fail', f.runningJob(), 'job-2', f.T3, 'only failed jobs may be retried'],
    [
      'a failure that is not retryable',
      f.failedJob(false),
      'job-2',
      f.T3,
      'failure is not retryable',
    ],
    ['the last attempt', f.failedJob(true, 3), 'job-2', f.T3, 'retry attempt limit reached'],
    [
      'the failed job id again',
      f.failedJob(),
      'job-1',
      f.T3,
      'retry jobId must differ from its predecessor',
    ],
    [
      'a queue time before the failure',
      f.failedJob(),
      'job-2',
      f.T1,
      'retry queuedAt predates the failure',
    ],
    [
      'a queue time before the schedule',
      scheduled,
      'job-2',
      f.T3,
      'retry queuedAt predates its schedule',
    ],
  ])('refuses %s', (_name, job, newJobId, queuedAt, violation) => {
    const run = () => retryJob(f.state(job), newJobId, queuedAt);
    expect(run).toThrow(ComparisonJobRetryError);
    expect(run).toThrow(`comparison job ${job.jobId} cannot be retried: ${violation}`);
  });

  it('refuses a retry of a failure whose availability was switched off', () => {
    const job = { ...f.failedJob(), retry: { ...f.failedJob().retry, canRetry: false } };
    expect(() => retryJob(f.state(job), 'job-2', f.T3)).toThrow(
      'comparison job job-1 cannot be retried: retry availability does not match failure policy',
    );
  });

  it('lets a scheduled retry start at its schedule', () => {
    expect(retryJob(f.state(scheduled), 'job-2', f.T4).job.queuedAt).toBe(f.T4);
  });
});

describe('requestCancellation', () => {
  const running = f.state(f.runningJob());

  it('keeps the phase and waits, not cancellable, for the acknowledgement', () => {
    const next = requestCancellation(running, f.T2);
    expect(next.job.phase).toBe('running');
    expect(next.job.progress.updatedAt).toBe(f.T2);
    expect(next.job.cancellation).toEqual({
      canCancel: false,
      requestedAt: f.T2,
      acknowledgedAt: null,
      reason: 'user',
    });
  });

  it('returns the same state for a repeated request with the same reason', () => {
    const requested = requestCancellation(running, f.T2, 'superseded');
    expect(requestCancellation(requested, f.T3, 'superseded')).toBe(requested);
  });

  it.each<[string, () => unknown, string]>([
    [
      'a terminal job',
      () => requestCancellation(f.state(f.completedJob()), f.T3),
      'terminal job cannot be cancelled',
    ],
    [
      'another reason after a request',
      () => requestCancellation(requestCancellation(running, f.T2), f.T3, 'shutdown'),
      'cancellation reason is immutable after request',
    ],
    [
      'a job that is not cancellable',
      () =>
        requestCancellation(
          f.state({
            ...f.runningJob(),
            cancellation: { ...f.runningJob().cancellation, canCancel: false },
          }),
          f.T2,
        ),
      'job is not cancellable',
    ],
    [
      'a request before the last progress',
      () => requestCancellation(running, f.T0),
      'cancellation request predates current progress',
    ],
  ])('refuses %s', (_name, run, violation) => {
    expect(run).toThrow(ComparisonJobTransitionError);
    expect(run).toThrow(`: ${violation}`);
  });
});
