import { describe, expect, it } from 'vitest';
import { createChannelWorker, deferred, nextTurn, until } from './testing/channelWorker';
import { sumWorker, type SumControls } from './testing/sumWorker';
import type { WorkerJobContext, WorkerJobDefinition } from './workerHost';

type Reply = Record<string, unknown> & { kind: string; requestId: number };

function host<P, R>(definition: WorkerJobDefinition<P, R>) {
  const channel = createChannelWorker(definition);
  const replies: Reply[] = [];
  channel.worker.addEventListener('message', (event) => replies.push(event.data as Reply));
  const send = (message: Record<string, unknown>) => channel.worker.postMessage(message, []);
  const start = (requestId: number, payload: unknown, jobId = `job-${requestId}`) =>
    send({ protocolVersion: 1, kind: 'start', jobId, requestId, payload });
  const cancel = (requestId: number, reason = 'user', jobId = `job-${requestId}`) =>
    send({ protocolVersion: 1, kind: 'cancel', jobId, requestId, reason });
  return { channel, replies, send, start, cancel };
}

function sumHost(controls: SumControls = {}) {
  return host(sumWorker(controls));
}

describe('worker host', () => {
  it('runs a job to its result with its progress on the way', async () => {
    const { replies, start } = sumHost();
    start(1, { numbers: [1, 2, 3] });
    await until(() => replies.some((r) => r.kind === 'result'));
    expect(replies.map((r) => r.kind)).toEqual(['progress', 'progress', 'result']);
    expect(replies[2]).toEqual({
      protocolVersion: 1,
      jobId: 'job-1',
      requestId: 1,
      kind: 'result',
      result: 6,
    });
  });

  it('answers a second start with WORKER_BUSY while the first job goes on', async () => {
    const gate = deferred();
    const { replies, start } = sumHost({ gate: gate.promise });
    start(1, { numbers: [4] });
    await until(() => replies.length === 1);
    start(2, { numbers: [5] });
    await until(() => replies.length === 2);
    expect(replies[1]).toEqual({
      protocolVersion: 1,
      jobId: 'job-2',
      requestId: 2,
      kind: 'error',
      error: {
        code: 'WORKER_BUSY',
        category: 'resourceLimit',
        message: 'Workerは別の要求を処理中です',
        pipelineStage: null,
        retryable: true,
        details: { boundary: 'dispatch' },
      },
    });
    gate.resolve();
    await until(() => replies.some((r) => r.kind === 'result'));
    expect(replies.at(-1)).toMatchObject({ requestId: 1, kind: 'result', result: 4 });
    // Once the first job has ended the worker takes a new one.
    start(3, { numbers: [7] });
    await until(() => replies.at(-1)?.kind === 'result' && replies.at(-1)?.requestId === 3);
  });

  it('refuses a payload its reader rejects', async () => {
    const { replies, start } = sumHost();
    start(1, { numbers: 'many' });
    await until(() => replies.length === 1);
    expect(replies[0]?.error).toEqual({
      code: 'WORKER_PAYLOAD_INVALID',
      category: 'input',
      message: '合計payloadの形式が正しくありません',
      pipelineStage: null,
      retryable: false,
      details: { boundary: 'payload' },
    });
  });

  it('answers an invalid request that names its job and drops one that does not', async () => {
    const { replies, send } = sumHost();
    send({ protocolVersion: 1, kind: 'pause', jobId: 'job-1', requestId: 1 });
    send({ protocolVersion: 2, kind: 'start', jobId: 'job-2', requestId: 2, payload: {} });
    send({ protocolVersion: 1, kind: 'start', jobId: '', requestId: 3, payload: {} });
    send({ protocolVersion: 1, kind: 'cancel', jobId: 'job-4', requestId: 4, reason: 'bored' });
    await until(() => replies.length === 2);
    await nextTurn();
    expect(replies.map((r) => [r.requestId, r.kind, (r.error as { code: string }).code])).toEqual([
      [1, 'error', 'WORKER_PROTOCOL_ERROR'],
      [4, 'error', 'WORKER_PROTOCOL_ERROR'],
    ]);
    expect(replies[0]?.error).toMatchObject({
      category: 'input',
      retryable: false,
      details: { boundary: 'request' },
    });
  });

  it('acknowledges a cancel once and suppresses everything the job does afterwards', async () => {
    const gate = deferred();
    const seen: { context?: WorkerJobContext } = {};
    const { replies, start, cancel } = sumHost({
      gate: gate.promise,
      during: (context) => {
        seen.context = context;
      },
    });
    start(1, { numbers: [1] });
    await until(() => replies.length === 1);
    cancel(1, 'user', 'job-other');
    cancel(2, 'user', 'job-1');
    cancel(1, 'superseded');
    cancel(1, 'shutdown');
    await until(() => replies.length === 2);
    expect(seen.context?.isCancellationRequested()).toBe(true);
    gate.resolve();
    // The cancelled job still runs to its end (its last progress and result are dropped); the
    // next job is then accepted, which shows the first one has finished.
    start(3, { numbers: [2] });
    await until(() => replies.at(-1)?.requestId === 3 && replies.at(-1)?.kind === 'result');
    expect(replies.filter((r) => r.requestId === 1).map((r) => r.kind)).toEqual([
      'progress',
      'cancelled',
    ]);
    expect(replies[1]).toEqual({
      protocolVersion: 1,
      jobId: 'job-1',
      requestId: 1,
      kind: 'cancelled',
      reason: 'superseded',
    });
  });

  it.each([
    ['an error', new Error('壊れました'), '壊れました'],
    ['a thrown text', 'テキストの失敗', 'テキストの失敗'],
    ['an error without a message', new Error(''), 'Workerでエラーが発生しました'],
    ['a value with no message', 42, 'Workerで予期しないエラーが発生しました'],
    ['a very long message', new Error('x'.repeat(20000)), 'x'.repeat(16384)],
  ])('reports %s with the worker’s failure defaults', async (_name, failure, message) => {
    const { replies, start } = sumHost({ fail: failure });
    start(1, { numbers: [] });
    await until(() => replies.some((r) => r.kind === 'error'));
    expect(replies.at(-1)?.error).toEqual({
      code: 'SUM_FAILED',
      category: 'engine',
      message,
      pipelineStage: null,
      retryable: true,
      details: { operation: 'sum' },
    });
  });

  it('lets a worker describe one failure in its own terms', async () => {
    const { replies, start } = host({
      ...sumWorker({ fail: new RangeError('limit') }),
      describeFailure: (error) =>
        error instanceof RangeError
          ? { code: 'SUM_LIMIT', category: 'resourceLimit', retryable: false }
          : undefined,
    });
    start(1, { numbers: [] });
    await until(() => replies.some((r) => r.kind === 'error'));
    expect(replies.at(-1)?.error).toMatchObject({
      code: 'SUM_LIMIT',
      category: 'resourceLimit',
      retryable: false,
    });
  });

  it('fails a job whose progress moves backwards instead of sending it', async () => {
    const { replies, start } = sumHost({
      during: (context) =>
        context.reportProgress({
          percent: 0,
          pipelineStage: 'decode',
          stage: 'x',
          completedUnits: 0,
          totalUnits: 1,
          message: null,
        }),
    });
    start(1, { numbers: [1] });
    await until(() => replies.some((r) => r.kind === 'error'));
    expect(replies.map((r) => r.kind)).toEqual(['progress', 'error']);
    expect((replies[1]?.error as { message: string }).message).toBe(
      'worker progress transition rejected: pipeline stage moved backwards',
    );
  });

  it('fails a job whose result the channel cannot carry', async () => {
    const { replies, start } = host<unknown, unknown>({
      readPayload: (payload) => payload,
      run: () => () => 1,
      failure: { code: 'SUM_FAILED' },
    });
    start(1, { numbers: [] });
    await until(() => replies.some((r) => r.kind === 'error'));
    expect(replies.at(-1)?.error).toMatchObject({ code: 'SUM_FAILED', category: 'engine' });
  });
});
