import { describe, expect, it } from 'vitest';
import { issuesOf } from './testing/issues';
import {
  WorkerProgressTransitionError,
  checkWorkerProgressTransition,
  parseWorkerReply,
  parseWorkerRequest,
  readWorkerEnvelope,
  type WorkerProgress,
} from './workerProtocol';

const envelope = { protocolVersion: 1, jobId: 'job-1', requestId: 1 } as const;
const progress: WorkerProgress = {
  percent: 10,
  pipelineStage: 'match',
  stage: 'matching',
  completedUnits: 5,
  totalUnits: 20,
  message: null,
};

describe('worker messages', () => {
  it.each([
    [{ ...envelope, requestId: Number.MAX_SAFE_INTEGER }, true],
    [{ ...envelope, requestId: Number.MAX_SAFE_INTEGER + 1 }, false],
    [{ ...envelope, requestId: 0 }, false],
    [{ ...envelope, requestId: 1.5 }, false],
    [{ ...envelope, protocolVersion: 2 }, false],
    [{ ...envelope, jobId: '' }, false],
    [null, false],
  ])('reads the envelope of %j: %s', (message, valid) => {
    expect(readWorkerEnvelope(message) !== null).toBe(valid);
  });

  it('accepts start and cancel requests and nothing else', () => {
    expect(parseWorkerRequest({ ...envelope, kind: 'start', payload: { any: ['thing'] } }).ok).toBe(
      true,
    );
    expect(parseWorkerRequest({ ...envelope, kind: 'cancel', reason: 'timeout' }).ok).toBe(true);
    expect(
      issuesOf(parseWorkerRequest({ ...envelope, kind: 'cancel', reason: 'later' })).map(
        (i) => i.path,
      ),
    ).toEqual(['reason']);
    expect(
      issuesOf(parseWorkerRequest({ ...envelope, kind: 'result', result: 1 })).map((i) => i.path),
    ).toEqual(['kind']);
  });

  it.each([
    ['a progress of 100 %', { ...progress, percent: 100 }, 'progress.percent'],
    [
      'a progress without a pipeline stage',
      { ...progress, pipelineStage: null },
      'progress.pipelineStage',
    ],
    ['an empty engine stage', { ...progress, stage: '' }, 'progress.stage'],
    [
      'a message of 4097 code units',
      { ...progress, message: 'x'.repeat(4097) },
      'progress.message',
    ],
    ['an unknown progress key', { ...progress, eta: 3 }, 'progress.eta'],
  ])('rejects %s', (_name, value, path) => {
    expect(
      issuesOf(parseWorkerReply({ ...envelope, kind: 'progress', progress: value })).map(
        (i) => i.path,
      ),
    ).toEqual([path]);
  });

  it('reports completed units above the total with the worker message', () => {
    expect(
      issuesOf(
        parseWorkerReply({
          ...envelope,
          kind: 'progress',
          progress: { ...progress, completedUnits: 21 },
        }),
      ),
    ).toEqual([
      { path: 'progress.completedUnits', message: 'workerの完了数は総数以下である必要があります' },
    ]);
  });

  it('accepts every reply kind', () => {
    const error = {
      code: 'X',
      category: 'engine',
      message: 'm',
      pipelineStage: null,
      retryable: false,
      details: {},
    };
    for (const reply of [
      { ...envelope, kind: 'progress', progress },
      { ...envelope, kind: 'result', result: { rows: [] } },
      { ...envelope, kind: 'error', error },
      { ...envelope, kind: 'cancelled', reason: 'user' },
    ]) {
      expect(parseWorkerReply(reply).ok).toBe(true);
    }
  });
});

describe('checkWorkerProgressTransition', () => {
  it.each<[string, Partial<WorkerProgress>, string]>([
    ['a lower percent', { percent: 9 }, 'percent moved backwards'],
    ['an earlier stage', { pipelineStage: 'decode' }, 'pipeline stage moved backwards'],
    ['fewer completed units', { completedUnits: 4 }, 'completed units moved backwards'],
    ['completed units that vanish', { completedUnits: null }, 'completed units moved backwards'],
    ['a changed total', { totalUnits: 21 }, 'known total units changed'],
    ['a total that vanishes', { totalUnits: null }, 'known total units changed'],
  ])('rejects %s', (_name, change, violation) => {
    const next = { ...progress, ...change };
    expect(() => checkWorkerProgressTransition(progress, next)).toThrow(
      WorkerProgressTransitionError,
    );
    expect(() => checkWorkerProgressTransition(progress, next)).toThrow(
      `worker progress transition rejected: ${violation}`,
    );
  });

  it('accepts the same progress, a step forward and a total learned late', () => {
    expect(() => checkWorkerProgressTransition(progress, progress)).not.toThrow();
    expect(() =>
      checkWorkerProgressTransition(progress, {
        ...progress,
        percent: 50,
        pipelineStage: 'compare',
        completedUnits: 6,
      }),
    ).not.toThrow();
    const unknownTotal = { ...progress, totalUnits: null };
    expect(() => checkWorkerProgressTransition(unknownTotal, progress)).not.toThrow();
  });
});
