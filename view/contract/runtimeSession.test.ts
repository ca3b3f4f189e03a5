import { describe, expect, it } from 'vitest';
import {
  ComparisonJobRetryError,
  ComparisonJobTransitionError,
  StaleRuntimeComparisonJobError,
  StaleRuntimeComparisonObservationError,
} from './jobErrors';
import type { RuntimeJobStatus } from './runtimeStatus';
import {
  beginResultFinalization,
  cancelRuntimeSession,
  failRuntimeSession,
  mapEngineStage,
  observeRuntimeStatus,
  retryRuntimeSession,
  startRuntimeSession,
  type RuntimeSession,
} from './runtimeSession';
import * as f from './testing/fixtures';

const status = (change: Partial<RuntimeJobStatus> = {}): RuntimeJobStatus => ({
  jobId: 'job-1',
  phase: 'running',
  progress: 30,
  stage: 'comparing',
  sessionId: null,
  error: null,
  ...change,
});
const completed = status({
  phase: 'completed',
  progress: 100,
  stage: 'completed',
  sessionId: 'session-9',
});

function started(): RuntimeSession {
  return startRuntimeSession(f.runtimeStart());
}

function runningAt(at = f.T1): RuntimeSession {
  return observeRuntimeStatus(started(), status(), at);
}

describe('startRuntimeSession', () => {
  it('creates a queued first attempt of three at the observation time', () => {
    const { session, backendSessionId } = started();
    expect(backendSessionId).toBeNull();
    expect(session).toMatchObject({
      id: 'comparison-1',
      createdAt: f.T0,
      updatedAt: f.T0,
      artifactIds: [],
      changeIds: [],
      resultHash: null,
      extensions: {},
    });
    expect(session.job).toEqual({ ...f.queuedJob(), jobId: 'job-1' });
  });
});

describe('observeRuntimeStatus', () => {
  it('starts the job at its first running observation', () => {
    const { session } = runningAt();
    expect(session.updatedAt).toBe(f.T1);
    expect(session.job).toMatchObject({ phase: 'running', startedAt: f.T1, finishedAt: null });
    expect(session.job.progress).toMatchObject({
      percent: 30,
      pipelineStage: 'compare',
      stage: 'comparing',
      message: null,
    });
  });

  it.each([
    ['readingLeft', 'decode'],
    ['readingRight', 'decode'],
    ['decode', 'decode'],
    ['normalizing', 'normalize'],
    ['matching', 'match'],
    ['aligning', 'align'],
    ['comparing', 'compare'],
    ['indexing', 'group'],
    ['grouping', 'group'],
    ['reviewing', 'review'],
    ['exporting', 'export'],
    ['finalizing', 'finalize'],
    ['finalize', 'finalize'],
    ['constructor', null],
    ['waiting', null],
  ])('maps the engine stage %s to %s', (stage, expected) => {
    expect(mapEngineStage(stage)).toBe(expected);
  });

  it('keeps the previous stage for an engine stage it does not know', () => {
    const next = observeRuntimeStatus(
      runningAt(),
      status({ progress: 50, stage: 'spinning' }),
      f.T2,
    );
    expect(next.session.job.progress).toMatchObject({
      pipelineStage: 'compare',
      stage: 'spinning',
    });
  });

  it('shows no pipeline stage while the engine reports the job queued', () => {
    const next = observeRuntimeStatus(
      started(),
      status({ phase: 'queued', progress: 0, stage: 'readingLeft' }),
      f.T1,
    );
    expect(next.session.job.progress.pipelineStage).toBeNull();
  });

  it('turns a failed status into a classified, retryable error', () => {
    const failed = status({ phase: 'failed', stage: 'comparing', error: '一時的なエラーです' });
    const { session } = observeRuntimeStatus(runningAt(), failed, f.T2);
    expect(session.job.error).toEqual({
      code: 'NATIVE_COMPARISON_ERROR',
      category: 'engine',
      message: '一時的なエラーです',
      pipelineStage: 'compare',
      retryable: true,
      occurredAt: f.T2,
      details: { engineStage: 'comparing' },
    });
    expect(session.job.progress.message).toBe('一時的なエラーです');
    expect(session.job.retry.canRetry).toBe(true);
    expect(session.job.cancellation.canCancel).toBe(false);
  });

  it('keeps only the first 4096 code units of a long error as the progress message', () => {
    const text = `${'あ'.repeat(5000)}`;
    const { session } = observeRuntimeStatus(
      runningAt(),
      status({ phase: 'failed', error: text }),
      f.T2,
    );
    expect(session.job.progress.message).toHaveLength(4096);
    expect(session.job.error?.message).toBe(text);
  });

  it('acknowledges an engine cancellation with reason engine when none was requested', () => {
    const { session } = observeRuntimeStatus(runningAt(), status({ phase: 'cancelled' }), f.T2);
    expect(session.job.cancellation).toEqual({
      canCancel: false,
      requestedAt: f.T2,
      acknowledgedAt: f.T2,
      reason: 'engine',
    });
    expect(session.job.finishedAt).toBe(f.T2);
  });

  it('keeps the requested reason when the engine acknowledges a cancellation', () => {
    const requested = cancelRuntimeSession(runningAt(), f.T2, 'superseded');
    const { session } = observeRuntimeStatus(requested, status({ phase: 'cancelled' }), f.T3);
    expect(session.job.cancellation).toEqual({
      canCancel: false,
      requestedAt: f.T2,
      acknowledgedAt: f.T3,
      reason: 'superseded',
    });
  });

  it('lets completion win over a requested cancellation', () => {
    const requested = cancelRuntimeSession(runningAt(), f.T2);
    const done = observeRuntimeStatus(requested, completed, f.T3);
    expect(done.session.job.phase).toBe('completed');
    expect(done.session.job.cancellation).toEqual({
      canCancel: false,
      requestedAt: f.T2,
      acknowledgedAt: null,
      reason: 'user',
    });
    expect(done.backendSessionId).toBe('session-9');
  });

  it('treats a repeated terminal status as a no-op and rejects a changed one', () => {
    const done = observeRuntimeStatus(runningAt(), completed, f.T2);
    expect(observeRuntimeStatus(done, completed, f.T3)).toBe(done);
    expect(() =>
      observeRuntimeStatus(done, { ...completed, sessionId: 'session-10' }, f.T3),
    ).toThrow(ComparisonJobTransitionError);
    expect(() => observeRuntimeStatus(done, status({ phase: 'failed', error: 'x' }), f.T3)).toThrow(
      'comparison job cannot transition from completed to failed: phase transition is not allowed',
    );
  });

  it('treats a repeated failure with the same error text as a no-op', () => {
    const failed = status({ phase: 'failed', error: 'x' });
    const once = observeRuntimeStatus(runningAt(), failed, f.T2);
    expect(observeRuntimeStatus(once, failed, f.T3)).toBe(once);
  });

  it('rejects a running status at 100 percent', () => {
    expect(() => observeRuntimeStatus(runningAt(), status({ progress: 100 }), f.T2)).toThrow(
      'running progress must remain below 100 percent',
    );
  });

  it('rejects stale observations and statuses of another job, keeping the session', () => {
    const current = runningAt(f.T2);
    expect(() => observeRuntimeStatus(current, status(), f.T1)).toThrow(
      new StaleRuntimeComparisonObservationError(f.T1, f.T2),
    );
    expect(() => observeRuntimeStatus(current, status(), f.T1)).toThrow(
      `runtime observation ${f.T1} is older than ${f.T2}`,
    );
    expect(() => observeRuntimeStatus(current, status({ jobId: 'job-7' }), f.T3)).toThrow(
      StaleRuntimeComparisonJobError,
    );
    expect(() => observeRuntimeStatus(current, status({ jobId: 'job-7' }), f.T3)).toThrow(
      'runtime job job-7 does not match active job job-1',
    );
  });
});

describe('beginResultFinalization', () => {
  it('holds the job at 99 percent in finalize until the completed status is observed', () => {
    const finalizing = beginResultFinalization(runningAt(), completed, f.T2);
    expect(finalizing.session.job.phase).toBe('running');
    expect(finalizing.session.job.progress).toMatchObject({
      percent: 99,
      pipelineStage: 'finalize',
      stage: 'finalizing',
      message: '比較結果を読み込んでいます',
    });
    expect(finalizing.session.job.cancellation.canCancel).toBe(false);
    const done = observeRuntimeStatus(finalizing, completed, f.T3);
    expect(done.session.job).toMatchObject({ phase: 'completed', finishedAt: f.T3 });
    expect(done.session.job.progress).toMatchObject({
      percent: 100,
      pipelineStage: 'finalize',
      message: null,
    });
  });

  it('needs a completed status', () => {
    expect(() => beginResultFinalization(runningAt(), status(), f.T2)).toThrow(
      'comparison job cannot transition from running to running: result finalization requires a completed runtime status',
    );
  });
});

describe('retryRuntimeSession', () => {
  it('starts the next attempt and drops the failed attempt’s results', () => {
    const failed = observeRuntimeStatus(
      runningAt(),
      status({ phase: 'failed', error: 'timeout' }),
      f.T2,
    );
    const withResults = {
      ...failed,
      session: { ...failed.session, artifactIds: ['a'], changeIds: ['c'] },
    };
    const retried = retryRuntimeSession(withResults, { jobId: 'job-2' }, f.T3);
    expect(retried.session).toMatchObject({
      artifactIds: [],
      changeIds: [],
      resultHash: null,
      updatedAt: f.T3,
    });
    expect(retried.session.job.retry).toMatchObject({ attempt: 2, retryOfJobId: 'job-1' });
    expect(() => retryRuntimeSession(failed, { jobId: 'job-1' }, f.T3)).toThrow(
      ComparisonJobRetryError,
    );
  });
});

describe('failRuntimeSession', () => {
  it('fails the job as a boundary error classified from its trimmed text', () => {
    const { session } = failRuntimeSession(runningAt(), new Error('  接続が切れました \n'), f.T2);
    expect(session.job.phase).toBe('failed');
    expect(session.job.progress).toMatchObject({
      stage: 'runtimeFailed',
      message: '接続が切れました',
    });
    expect(session.job.error).toEqual({
      code: 'RUNTIME_BOUNDARY_ERROR',
      category: 'network',
      message: '接続が切れました',
      pipelineStage: 'compare',
      retryable: true,
      occurredAt: f.T2,
      details: {},
    });
    expect(session.job.retry.canRetry).toBe(true);
  });

  it('uses its overrides and a default message for an empty failure', () => {
    const { session } = failRuntimeSession(runningAt(), '   ', f.T2, {
      code: 'NATIVE_PAGE_READ_FAILED',
      category: 'corrupt',
      pipelineStage: 'finalize',
      engineStage: 'readingPage',
      retryable: false,
      details: { page: 3 },
    });
    expect(session.job.error).toMatchObject({
      code: 'NATIVE_PAGE_READ_FAILED',
      category: 'corrupt',
      message: '比較runtimeで不明なエラーが発生しました',
      pipelineStage: 'finalize',
      retryable: false,
      details: { page: 3 },
    });
    expect(session.job.progress.stage).toBe('readingPage');
    expect(session.job.retry.canRetry).toBe(false);
  });

  it('is ignored for a job that has already ended', () => {
    const done = observeRuntimeStatus(runningAt(), completed, f.T2);
    expect(failRuntimeSession(done, new Error('late'), f.T3)).toBe(done);
  });
});
