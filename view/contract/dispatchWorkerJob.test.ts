import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createRequestIdCounter,
  defaultWorkerJobId,
  dispatchWorkerJob,
  type WorkerJobOptions,
  type WorkerLike,
} from './dispatchWorkerJob';
import { createChannelWorker, deferred, until, type ChannelWorker } from './testing/channelWorker';
import { sumWorker, type SumControls } from './testing/sumWorker';
import {
  ComparisonWorkerCancelledError,
  ComparisonWorkerProtocolError,
  ComparisonWorkerRemoteError,
  ComparisonWorkerTimeoutError,
  ComparisonWorkerTransportError,
  ComparisonWorkerUnavailableError,
} from './workerErrors';
import type { WorkerProgress } from './workerProtocol';

// The real DOM worker must fit the interface the dispatcher asks for.
const _realWorkerFits: (worker: Worker) => WorkerLike = (worker) => worker;
void _realWorkerFits;

const readNumber = (value: unknown): number => {
  if (typeof value !== 'number') throw new TypeError('not a number');
  return value;
};

function run(
  channel: ChannelWorker,
  options: Partial<WorkerJobOptions<number>> = {},
): ReturnType<typeof dispatchWorkerJob<number>> {
  return dispatchWorkerJob({
    kind: 'sum',
    createWorker: () => channel.worker,
    payload: { numbers: [1, 2, 3] },
    readResult: readNumber,
    timeoutMs: null,
    jobId: 'job-1',
    requestId: 1,
    ...options,
  });
}

function sumChannel(controls: SumControls = {}): ChannelWorker {
  return createChannelWorker(sumWorker(controls));
}

async function rejection(promise: Promise<unknown>): Promise<Error> {
  try {
    await promise;
  } catch (error) {
    return error as Error;
  }
  throw new Error('expected the job to fail');
}

const progress = (percent: number): WorkerProgress => ({
  percent,
  pipelineStage: 'compare',
  stage: 'summing',
  completedUnits: 0,
  totalUnits: 3,
  message: null,
});

afterEach(() => {
  vi.useRealTimers();
});

describe('dispatchWorkerJob', () => {
  it('returns the read result, reports progress and ends the worker', async () => {
    const channel = sumChannel();
    const seen: WorkerProgress[] = [];
    const handle = run(channel, { onProgress: (p) => seen.push(p) });
    expect(handle.isActive()).toBe(true);
    await expect(handle.result).resolves.toBe(6);
    expect(seen.map((p) => p.percent)).toEqual([0, 99]);
    expect(handle.isActive()).toBe(false);
    expect(channel.terminated()).toBe(true);
    expect(channel.sent).toEqual([
      {
        protocolVersion: 1,
        jobId: 'job-1',
        requestId: 1,
        kind: 'start',
        payload: { numbers: [1, 2, 3] },
      },
    ]);
  });

  it('ends the job with a protocol error when the worker’s progress goes backwards', async () => {
    const gate = deferred();
    const channel = sumChannel({ gate: gate.promise });
    const seen: number[] = [];
    const handle = run(channel, { onProgress: (p) => seen.push(p.percent) });
    await until(() => seen.length === 1);
    const reply = { protocolVersion: 1, jobId: 'job-1', requestId: 1, kind: 'progress' };
    channel.port.postMessage({ ...reply, progress: progress(50) });
    channel.port.postMessage({ ...reply, progress: progress(40) });
    const error = await rejection(handle.result);
    expect(error).toBeInstanceOf(ComparisonWorkerProtocolError);
    expect(error.message).toBe('Worker進捗が単調性の制約に違反しています');
    expect(seen).toEqual([0, 50]);
    expect(channel.terminated()).toBe(true);
  });

  it('reports the host’s refusal of a backwards progress as the worker’s error', async () => {
    const channel = sumChannel({
      during: (context) => context.reportProgress({ ...progress(0), pipelineStage: 'decode' }),
    });
    const error = await rejection(run(channel).result);
    expect(error).toBeInstanceOf(ComparisonWorkerRemoteError);
    expect((error as ComparisonWorkerRemoteError).record).toMatchObject({
      code: 'SUM_FAILED',
      message: 'worker progress transition rejected: pipeline stage moved backwards',
    });
  });

  it.each([
    ['a worker that never answers', null],
    ['a worker whose job never ends', sumWorker({ gate: new Promise<void>(() => {}) })],
  ])('rejects at once on a time-out and ends %s', async (_name, definition) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const channel = createChannelWorker(definition);
    const handle = run(channel, { timeoutMs: 50 });
    const settled = vi.fn();
    handle.result.catch(settled);
    vi.advanceTimersByTime(49);
    await Promise.resolve();
    expect(settled).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    const error = await rejection(handle.result);
    expect(error).toBeInstanceOf(ComparisonWorkerTimeoutError);
    expect(error.message).toBe('Workerジョブが50ms以内に完了しませんでした');
    expect(channel.terminated()).toBe(true);
    expect(channel.sent.at(-1)).toMatchObject({ kind: 'cancel', reason: 'timeout' });
  });

  it('takes the kind’s time-out from the worker kinds table', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const channel = createChannelWorker(null);
    const handle = run(channel, { kind: 'xlsx-parse', timeoutMs: undefined });
    vi.advanceTimersByTime(8000);
    expect((await rejection(handle.result)).message).toBe(
      'Workerジョブが8000ms以内に完了しませんでした',
    );
  });

  it.each([0, -5, NaN, Infinity])(
    'refuses the time-out %d before starting a worker',
    async (timeoutMs) => {
      const createWorker = vi.fn(() => createChannelWorker(null).worker);
      const handle = run(createChannelWorker(null), { timeoutMs, createWorker });
      const error = await rejection(handle.result);
      expect(error.message).toBe('Worker timeoutは正の有限値である必要があります');
      expect(createWorker).not.toHaveBeenCalled();
    },
  );

  it('cancels with the user reason, once, and ignores the worker’s late replies', async () => {
    const gate = deferred();
    const channel = sumChannel({ gate: gate.promise });
    const seen: number[] = [];
    const handle = run(channel, { onProgress: (p) => seen.push(p.percent) });
    await until(() => seen.length === 1);
    expect(handle.cancel()).toBe(true);
    expect(handle.cancel()).toBe(false);
    const error = await rejection(handle.result);
    expect(error).toBeInstanceOf(ComparisonWorkerCancelledError);
    expect(error.message).toBe('Workerジョブはキャンセルされました (user)');
    expect(channel.sent.at(-1)).toEqual({
      protocolVersion: 1,
      jobId: 'job-1',
      requestId: 1,
      kind: 'cancel',
      reason: 'user',
    });
    expect(channel.terminated()).toBe(true);
  });

  it('cancels on abort with the signal’s reason or the default superseded', async () => {
    const first = new AbortController();
    const handle = run(sumChannel({ gate: new Promise<void>(() => {}) }), { signal: first.signal });
    first.abort('shutdown');
    expect((await rejection(handle.result)).message).toBe(
      'Workerジョブはキャンセルされました (shutdown)',
    );

    const second = new AbortController();
    const other = run(sumChannel({ gate: new Promise<void>(() => {}) }), { signal: second.signal });
    second.abort();
    expect((await rejection(other.result)).message).toBe(
      'Workerジョブはキャンセルされました (superseded)',
    );
  });

  it('cancels an already aborted job before creating a worker or sending anything', async () => {
    const controller = new AbortController();
    controller.abort();
    const createWorker = vi.fn(() => createChannelWorker(null).worker);
    const handle = run(createChannelWorker(null), {
      signal: controller.signal,
      createWorker,
      abortReason: 'shutdown',
    });
    expect(handle.isActive()).toBe(false);
    expect((await rejection(handle.result)).message).toBe(
      'Workerジョブはキャンセルされました (shutdown)',
    );
    expect(createWorker).not.toHaveBeenCalled();
  });

  it.each([
    [new Error('no workers here'), 'Workerを開始できませんでした: no workers here'],
    [undefined, 'Workerを開始できませんでした'],
  ])('reports a worker that cannot be created (%s)', async (cause, message) => {
    const handle = run(createChannelWorker(null), {
      createWorker: () => {
        throw cause;
      },
    });
    const error = await rejection(handle.result);
    expect(error).toBeInstanceOf(ComparisonWorkerUnavailableError);
    expect(error.message).toBe(message);
  });

  it.each([
    ['a crash with its message', (c: ChannelWorker) => c.crash('script error'), 'script error'],
    ['a crash without a message', (c: ChannelWorker) => c.crash(), 'Workerの実行に失敗しました'],
    ['an undecodable reply', (c: ChannelWorker) => c.garble(), 'Worker応答を復元できませんでした'],
  ])('reports %s as a transport error', async (_name, breakIt, message) => {
    const channel = sumChannel({ gate: new Promise<void>(() => {}) });
    const handle = run(channel);
    breakIt(channel);
    const error = await rejection(handle.result);
    expect(error).toBeInstanceOf(ComparisonWorkerTransportError);
    expect(error.message).toBe(message);
    expect(channel.terminated()).toBe(true);
  });

  it.each([
    [new Error('DataCloneError: payload'), 'DataCloneError: payload'],
    [{}, 'Workerへ要求を送信できませんでした'],
  ])('reports a request that cannot be sent', async (thrown, message) => {
    let terminated = false;
    const worker: WorkerLike = {
      postMessage: () => {
        throw thrown;
      },
      terminate: () => {
        terminated = true;
      },
      addEventListener: () => {},
    };
    const error = await rejection(
      run(createChannelWorker(null), { createWorker: () => worker }).result,
    );
    expect(error).toBeInstanceOf(ComparisonWorkerTransportError);
    expect(error.message).toBe(message);
    expect(terminated).toBe(true);
  });

  it.each([
    [
      'without a valid envelope',
      { protocolVersion: 1, jobId: 'job-1', requestId: 0, kind: 'result', result: 1 },
      'Worker応答に有効なprotocol version、jobId、requestIdがありません',
    ],
    [
      'breaking the protocol',
      {
        protocolVersion: 1,
        jobId: 'job-1',
        requestId: 1,
        kind: 'progress',
        progress: progress(100),
      },
      'Worker応答が共通プロトコルに違反しています',
    ],
    [
      'with a result of the wrong shape',
      { protocolVersion: 1, jobId: 'job-1', requestId: 1, kind: 'result', result: 'six' },
      'Worker結果の形式が正しくありません',
    ],
  ])('rejects a reply %s', async (_name, reply, message) => {
    const channel = createChannelWorker(null);
    const handle = run(channel);
    channel.port.postMessage({
      protocolVersion: 1,
      jobId: 'job-2',
      requestId: 1,
      kind: 'result',
      result: 1,
    });
    channel.port.postMessage({
      protocolVersion: 1,
      jobId: 'job-1',
      requestId: 2,
      kind: 'result',
      result: 1,
    });
    channel.port.postMessage(reply);
    const error = await rejection(handle.result);
    expect(error).toBeInstanceOf(ComparisonWorkerProtocolError);
    expect(error.message).toBe(message);
  });

  it('passes on the worker’s structured error and its own cancellation', async () => {
    const failing = await rejection(run(sumChannel({ fail: new Error('壊れました') })).result);
    expect(failing).toBeInstanceOf(ComparisonWorkerRemoteError);
    expect((failing as ComparisonWorkerRemoteError).record).toEqual({
      code: 'SUM_FAILED',
      category: 'engine',
      message: '壊れました',
      pipelineStage: null,
      retryable: true,
      details: { operation: 'sum' },
    });
    const channel = createChannelWorker(null);
    const handle = run(channel);
    channel.port.postMessage({
      protocolVersion: 1,
      jobId: 'job-1',
      requestId: 1,
      kind: 'cancelled',
      reason: 'engine',
    });
    expect((await rejection(handle.result)).message).toBe(
      'Workerジョブはキャンセルされました (engine)',
    );
  });

  it('names a job after its kind, the time and its request id by default', async () => {
    const channel = sumChannel();
    const handle = dispatchWorkerJob({
      kind: 'text-diff',
      createWorker: () => channel.worker,
      payload: { numbers: [] },
      readResult: readNumber,
    });
    expect(handle.jobId).toMatch(new RegExp(`^worker:text-diff:\\d+:${handle.requestId}$`));
    await handle.result;
    const next = dispatchWorkerJob({
      kind: 'text-diff',
      createWorker: () => sumChannel().worker,
      payload: { numbers: [] },
      readResult: readNumber,
    });
    expect(next.requestId).toBe(handle.requestId + 1);
    await next.result;
  });
});

describe('job and request ids', () => {
  it.each([
    ['text-diff', 'worker:text-diff:1700000000000:7'],
    ['表 計算/2', 'worker:-----2:1700000000000:7'],
    ['', 'worker:comparison:1700000000000:7'],
    ['😀a', 'worker:-a:1700000000000:7'],
    ['k'.repeat(80), `worker:${'k'.repeat(64)}:1700000000000:7`],
  ])('builds the default id of kind %j', (kind, id) => {
    expect(defaultWorkerJobId(kind, 7, 1700000000000)).toBe(id);
  });

  it('wraps the request counter to 1 after the largest safe integer', () => {
    const next = createRequestIdCounter(Number.MAX_SAFE_INTEGER - 1);
    expect([next(), next(), next()]).toEqual([
      Number.MAX_SAFE_INTEGER - 1,
      Number.MAX_SAFE_INTEGER,
      1,
    ]);
  });
});
