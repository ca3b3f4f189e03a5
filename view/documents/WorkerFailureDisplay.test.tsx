// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dispatchWorkerJob } from '../contract/dispatchWorkerJob';
import type { JobError } from '../contract/job';
import { RetryTracker } from '../contract/retryTracker';
import { createChannelWorker } from '../contract/testing/channelWorker';
import { sumWorker } from '../contract/testing/sumWorker';
import { toJobError } from '../contract/toJobError';
import { WorkerFailureDisplay } from './WorkerFailureDisplay';

afterEach(cleanup);

const error: JobError = {
  code: 'TEXT_DIFF_WORKER_FAILED',
  category: 'engine',
  message: 'Workerジョブが120000ms以内に完了しませんでした',
  pipelineStage: 'compare',
  retryable: true,
  occurredAt: '2024-05-01T10:00:00Z',
  details: {},
};

describe('WorkerFailureDisplay', () => {
  it('shows the failure with its stage, retry state, code and attempt, and offers a retry', () => {
    const onRetry = vi.fn();
    render(
      <WorkerFailureDisplay
        error={error}
        retry={{ attempt: 1, maxAttempts: 3, canRetry: true }}
        onRetry={onRetry}
      />,
    );
    expect(screen.getByRole('heading', { name: 'ブラウザでの比較に失敗しました' })).toBeTruthy();
    expect(screen.getByText(error.message)).toBeTruthy();
    expect(screen.getByText('工程: 比較')).toBeTruthy();
    expect(screen.getByText('再試行可能')).toBeTruthy();
    expect(screen.getByText('TEXT_DIFF_WORKER_FAILED')).toBeTruthy();
    expect(screen.getByText('試行 1 / 3')).toBeTruthy();
    const button = screen.getByRole('button', { name: '再試行' });
    expect(screen.getByRole('status').textContent).toBe('');
    fireEvent.click(button);
    expect(onRetry).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('status').textContent).toBe('比較を再試行しています');
  });

  it('is an alert of its own only when the window does not say the failure already', () => {
    const retry = { attempt: 1, maxAttempts: 3, canRetry: true };
    const { unmount } = render(
      <WorkerFailureDisplay error={error} retry={retry} onRetry={() => {}} />,
    );
    expect(screen.getByRole('alert').textContent).toContain(error.message);
    unmount();
    render(<WorkerFailureDisplay error={error} retry={retry} onRetry={() => {}} announced />);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('region', { name: 'ブラウザでの比較に失敗しました' })).toBeTruthy();
  });

  it('shows a failure that cannot be retried, with an unknown stage', () => {
    render(
      <WorkerFailureDisplay
        error={{ ...error, retryable: false, pipelineStage: null }}
        retry={{ attempt: 1, maxAttempts: 3, canRetry: false }}
        onRetry={() => {}}
      />,
    );
    expect(screen.getByText('工程: 不明')).toBeTruthy();
    expect(screen.getAllByText('再試行不可')).toHaveLength(2);
    expect((screen.getByRole('button', { name: '再試行不可' }) as HTMLButtonElement).disabled).toBe(
      true,
    );
  });

  it('shows the retry limit after a retryable failure on attempt 3 of 3', async () => {
    let retries = 0;
    const tracker = new RetryTracker(() => {
      retries += 1;
    });
    let shown: JobError | null = null;
    for (const jobId of ['job-1', 'job-2', 'job-3']) {
      tracker.beginJob(jobId);
      const channel = createChannelWorker(sumWorker({ fail: new Error('一時的に失敗しました') }));
      const handle = dispatchWorkerJob({
        kind: 'text-diff',
        jobId,
        createWorker: () => channel.worker,
        payload: { numbers: [1] },
        readResult: (value) => value,
      });
      try {
        await handle.result;
      } catch (failure) {
        shown = toJobError(failure, { kind: 'text-diff' });
      }
      tracker.markFailed(jobId, shown?.retryable ?? false);
      if (jobId !== 'job-3') expect(tracker.requestRetry()).toBe(true);
    }
    expect(retries).toBe(2);
    const onRetry = vi.fn(() => tracker.requestRetry());
    await act(async () => {
      render(
        <WorkerFailureDisplay error={shown!} retry={tracker.getSnapshot()} onRetry={onRetry} />,
      );
    });
    expect(screen.getByText('再試行回数の上限')).toBeTruthy();
    expect(screen.getByText('試行 3 / 3')).toBeTruthy();
    const button = screen.getByRole('button', { name: '再試行不可' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.click(button);
    expect(onRetry).not.toHaveBeenCalled();
  });
});
