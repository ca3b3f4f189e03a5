import { describe, expect, it, vi } from 'vitest';
import { RetryTracker, RetryTrackerError } from './retryTracker';

describe('RetryTracker', () => {
  it('offers a retry after a retryable failure and counts the next attempt', () => {
    const onRetry = vi.fn();
    const tracker = new RetryTracker(onRetry);
    tracker.beginJob('job-1');
    expect(tracker.markFailed('job-1', true)).toMatchObject({ attempt: 1, canRetry: true });
    expect(tracker.requestRetry()).toBe(true);
    expect(onRetry).toHaveBeenCalledTimes(1);
    expect(tracker.getSnapshot().canRetry).toBe(false);
    expect(tracker.beginJob('job-2')).toEqual({
      jobId: 'job-2',
      attempt: 2,
      maxAttempts: 3,
      retryOfJobId: 'job-1',
      canRetry: false,
    });
  });

  it('stops offering retries at attempt 3 of 3', () => {
    const tracker = new RetryTracker();
    for (const id of ['job-1', 'job-2', 'job-3']) {
      tracker.beginJob(id);
      tracker.markFailed(id, true);
      if (id !== 'job-3') expect(tracker.requestRetry()).toBe(true);
    }
    expect(tracker.getSnapshot()).toMatchObject({ attempt: 3, canRetry: false });
    expect(tracker.requestRetry()).toBe(false);
  });

  it('refuses a retry that reuses the failed job id', () => {
    const tracker = new RetryTracker();
    tracker.beginJob('job-1');
    tracker.markFailed('job-1', true);
    tracker.requestRetry();
    expect(() => tracker.beginJob('job-1')).toThrow(RetryTrackerError);
    expect(() => tracker.beginJob('job-1')).toThrow(
      '再試行ジョブは直前のジョブと異なるIDが必要です',
    );
    expect(tracker.beginJob('job-2').attempt).toBe(2);
  });

  it('offers nothing for a failure that is not retryable or belongs to an older job', () => {
    const tracker = new RetryTracker();
    tracker.beginJob('job-1');
    expect(tracker.markFailed('job-1', false).canRetry).toBe(false);
    expect(tracker.requestRetry()).toBe(false);
    tracker.beginJob('job-2');
    expect(tracker.markFailed('job-1', true).canRetry).toBe(false);
  });

  it('decides again for the failed job when a retry cannot even start', () => {
    const tracker = new RetryTracker();
    tracker.beginJob('job-1');
    tracker.markFailed('job-1', true);
    tracker.requestRetry();
    expect(tracker.markJobStartFailed(false)).toMatchObject({
      jobId: 'job-1',
      attempt: 1,
      canRetry: false,
    });
    // No retry is pending any more, so the next job starts as attempt 1.
    expect(tracker.beginJob('job-1b').attempt).toBe(1);
  });

  it('starts over when the input changes and notifies only on real changes', () => {
    const tracker = new RetryTracker();
    const listener = vi.fn();
    tracker.subscribe(listener);
    tracker.beginJob('job-1');
    const snapshot = tracker.getSnapshot();
    tracker.markFailed('job-1', false);
    expect(tracker.getSnapshot()).toBe(snapshot);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(tracker.reset()).toEqual({
      jobId: null,
      attempt: 1,
      maxAttempts: 3,
      retryOfJobId: null,
      canRetry: false,
    });
    expect(listener).toHaveBeenCalledTimes(2);
  });
});
