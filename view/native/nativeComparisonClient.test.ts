import { describe, expect, it } from 'vitest';
import {
  isNewerStatus,
  monotoneClock,
  NativeComparisonClient,
  POLL_INTERVAL_MS,
  REUSED_JOB_ID,
  type NativeComparisonRequest,
} from './nativeComparisonClient';
import { NativeComparisons } from './nativeComparisons';
import {
  CANCEL_REQUESTED_TEXT,
  FAILED_TEXT,
  nativeProgressView,
  QUEUED_TEXT,
  RUNNING_TEXT,
} from './nativeProgress';
import {
  completed,
  fakeEngine,
  JOB,
  SESSION,
  status,
  summary,
  type FakeEngine,
} from './testing/fakeEngine';

const request: NativeComparisonRequest = {
  left: { sourceId: 'source-l', filename: 'a.log', size: 10, modifiedMs: 1_700_000_000_000 },
  right: { sourceId: 'source-r', filename: 'b.log', size: 12, modifiedMs: null },
  ignoreWhitespace: false,
};

const settle = async () => {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
};

function harness(engine: FakeEngine = fakeEngine(), usedJobIds = new Set<string>()) {
  const timers = new Map<number, { run: () => void; ms: number }>();
  let next = 0;
  let clock = 1_800_000_000_000;
  const deps = {
    api: engine,
    now: monotoneClock(() => (clock += 5)),
    usedJobIds,
    setInterval: (run: () => void, ms: number) => {
      next += 1;
      timers.set(next, { run, ms });
      return next;
    },
    clearInterval: (handle: unknown) => timers.delete(handle as number),
    newId: () => 'comparison-1',
  };
  const client = new NativeComparisonClient(request, deps);
  const tick = async () => {
    for (const timer of [...timers.values()]) timer.run();
    await settle();
  };
  return { engine, client, timers, tick, deps };
}

describe('a native comparison from start to result', () => {
  it('polls every 75 ms, shows the queued and running texts, then reads the summary', async () => {
    const { engine, client, timers, tick } = harness();
    client.start();
    await settle();
    expect([...timers.values()].map((t) => t.ms)).toEqual([POLL_INTERVAL_MS]);
    expect(client.getSnapshot().status).toBe('active');
    expect(nativeProgressView(client.getSnapshot()).title).toBe(QUEUED_TEXT);

    engine.nextStatus = status({ progress: 40, stage: 'readingRight' });
    await tick();
    const running = nativeProgressView(client.getSnapshot());
    expect(running).toMatchObject({ title: RUNNING_TEXT, percent: 40, stage: '読み込み' });
    expect(running.canCancel).toBe(true);

    engine.nextStatus = completed();
    await tick();
    const done = client.getSnapshot();
    expect(done.status).toBe('ready');
    expect(done.summary).toEqual(summary());
    expect(done.sessionId).toBe(SESSION);
    expect(done.runtime?.session.job.phase).toBe('completed');
    expect(done.runtime?.backendSessionId).toBe(SESSION);
    // Polling stopped, the job was given back, the result is kept.
    expect(timers.size).toBe(0);
    expect(engine.released).toEqual({ jobs: [JOB], sessions: [] });

    client.dispose();
    expect(engine.released.sessions).toEqual([SESSION]);
  });

  it('takes events and polls in any order without stepping backwards', async () => {
    const { engine, client, tick } = harness();
    client.start();
    await settle();
    engine.emit(status({ progress: 70, stage: 'comparing' }));
    engine.emit({ jobId: 'job-of-another-tab', phase: 'running' });
    engine.nextStatus = status({ progress: 30, stage: 'readingLeft' }); // an older poll answer
    await tick();
    const job = client.getSnapshot().runtime!.session.job;
    expect(job.progress).toMatchObject({ percent: 70, pipelineStage: 'compare' });
    expect(client.getSnapshot().status).toBe('active');
  });

  it.each([
    [
      status({ progress: 34, stage: 'readingLeft' }),
      status({ progress: 34, stage: 'readingRight' }),
      true,
    ],
    [
      status({ progress: 34, stage: 'readingRight' }),
      status({ progress: 34, stage: 'readingLeft' }),
      false,
    ],
    [status({ progress: 50 }), status({ progress: 50 }), false],
    [status({ progress: 99, stage: 'finalizing' }), completed(), true],
    [completed(), completed(), false],
  ])('orders statuses: %o then %o is newer: %s', (a, b, newer) => {
    expect(isNewerStatus(a, b)).toBe(newer);
  });

  it('shows the cancel request and ends cancelled when the engine acknowledges it', async () => {
    const { engine, client, tick } = harness();
    client.start();
    await settle();
    engine.nextStatus = status({ progress: 20 });
    await tick();
    expect(client.cancel()).toBe(true);
    await settle();
    expect(engine.calls).toContain(`cancel ${JOB}`);
    expect(nativeProgressView(client.getSnapshot())).toMatchObject({
      title: CANCEL_REQUESTED_TEXT,
      canCancel: false,
    });
    expect(client.cancel()).toBe(false);
    engine.nextStatus = status({ phase: 'cancelled', progress: 20, stage: 'cancelled' });
    await tick();
    const snapshot = client.getSnapshot();
    expect(snapshot.status).toBe('cancelled');
    expect(snapshot.runtime?.session.job.cancellation.reason).toBe('user');
    expect(engine.released.jobs).toEqual([JOB]);
  });

  it('shows the engine failure with its message and classification', async () => {
    const { engine, client, tick } = harness();
    client.start();
    await settle();
    engine.nextStatus = status({
      phase: 'failed',
      progress: 5,
      stage: 'readingLeft',
      error: 'a.log は選択後に変更されました。選び直してください',
    });
    await tick();
    const snapshot = client.getSnapshot();
    expect(snapshot.status).toBe('failed');
    expect(nativeProgressView(snapshot).title).toBe(FAILED_TEXT);
    expect(snapshot.error).toMatchObject({
      code: 'NATIVE_COMPARISON_ERROR',
      category: 'input',
      message: 'a.log は選択後に変更されました。選び直してください',
      retryable: false,
    });
    expect(snapshot.retry.canRetry).toBe(false);
    expect(engine.released.jobs).toEqual([JOB]);
  });

  it('refuses a job id it has already used, and a completed status without a result', async () => {
    const reused = harness(fakeEngine(), new Set([JOB]));
    reused.client.start();
    await settle();
    expect(reused.client.getSnapshot().error?.message).toBe(REUSED_JOB_ID + JOB);
    expect(reused.engine.released.jobs).toEqual([]);

    const { engine, client, tick } = harness();
    client.start();
    await settle();
    engine.nextStatus = { ...completed(), sessionId: null };
    await tick();
    expect(client.getSnapshot()).toMatchObject({ status: 'failed' });
    expect(client.getSnapshot().error?.message).toBe('完了した比較の結果IDがありません');
  });

  it.each([
    [{ changeCount: 11 }, '変更数はsplit行数以下である必要があります'],
    [{ splitChangeBuckets: [1] }, 'split bucket合計が変更数と一致しません'],
  ])(
    'fails on a summary that breaks a rule (%o) and gives the result back',
    async (change, message) => {
      const { engine, client, tick } = harness();
      engine.summaryAnswer = summary(change);
      client.start();
      await settle();
      engine.nextStatus = completed();
      await tick();
      expect(client.getSnapshot().status).toBe('failed');
      expect(client.getSnapshot().error?.message).toContain(message);
      expect(engine.released.sessions).toEqual([SESSION]);
    },
  );

  it('retries a start the engine refused for now, up to the attempt limit', async () => {
    const engine = fakeEngine();
    engine.startAnswer = new Error('同時に実行できるネイティブ比較は2件までです');
    const { client } = harness(engine);
    client.start();
    await settle();
    expect(client.getSnapshot()).toMatchObject({
      status: 'failed',
      retry: { attempt: 1, maxAttempts: 3, canRetry: true },
    });
    engine.startAnswer = { jobId: JOB };
    expect(client.retry()).toBe(true);
    await settle();
    expect(client.getSnapshot().status).toBe('active');
  });

  it('gives back a job that starts after the comparison was dropped', async () => {
    const { engine, client } = harness();
    client.start();
    client.dispose();
    await settle();
    expect(engine.released.jobs).toEqual([JOB]);
  });
});

describe('the window’s native comparisons', () => {
  it('keeps a tab’s comparison for the same sources and releases it when they change or the tab goes', async () => {
    const engine = fakeEngine();
    let jobs = 0;
    engine.startComparison = async () => ({ jobId: `job-${(jobs += 1)}` });
    const comparisons = new NativeComparisons({
      api: engine,
      setInterval: () => 0,
      clearInterval: () => {},
    });
    const first = comparisons.run('tab-1', request);
    expect(comparisons.run('tab-1', { ...request })).toBe(first);
    await settle();
    comparisons.run('tab-1', { ...request, ignoreWhitespace: true });
    await settle();
    expect(engine.released.jobs).toEqual(['job-1']);
    comparisons.keep([]);
    expect(engine.released.jobs).toEqual(['job-1', 'job-2']);
    expect(comparisons.getSnapshot().size).toBe(0);
  });
});
