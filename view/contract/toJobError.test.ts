import { describe, expect, it } from 'vitest';
import { toJobError } from './toJobError';
import {
  ComparisonWorkerCancelledError,
  ComparisonWorkerProtocolError,
  ComparisonWorkerRemoteError,
  ComparisonWorkerTimeoutError,
  ComparisonWorkerTransportError,
  ComparisonWorkerUnavailableError,
} from './workerErrors';
import { T1 } from './testing/fixtures';

describe('toJobError', () => {
  it('keeps the record of a remote error and adds its time', () => {
    const record = {
      code: 'TEXT_DIFF_FAILED',
      category: 'engine',
      message: 'm',
      pipelineStage: 'compare',
      retryable: false,
      details: { operation: 'textDiff' },
    } as const;
    expect(
      toJobError(new ComparisonWorkerRemoteError(record), { kind: 'text-diff', occurredAt: T1 }),
    ).toEqual({ ...record, occurredAt: T1 });
  });

  it.each([
    [
      'an unavailable worker',
      new ComparisonWorkerUnavailableError(new Error('x')),
      'TEXT_DIFF_WORKER_UNAVAILABLE',
      'engine',
      false,
    ],
    [
      'a protocol error',
      new ComparisonWorkerProtocolError('Worker応答が共通プロトコルに違反しています'),
      'TEXT_DIFF_WORKER_FAILED',
      'security',
      false,
    ],
    [
      'a time-out',
      new ComparisonWorkerTimeoutError(120000),
      'TEXT_DIFF_WORKER_FAILED',
      'engine',
      true,
    ],
    [
      'a crash',
      new ComparisonWorkerTransportError('boom'),
      'TEXT_DIFF_WORKER_FAILED',
      'engine',
      true,
    ],
    ['any other failure', new TypeError('odd'), 'TEXT_DIFF_WORKER_FAILED', 'engine', true],
  ])('turns %s into a job error of the kind', (_name, error, code, category, retryable) => {
    expect(toJobError(error, { kind: 'text-diff', occurredAt: T1, details: { tab: 1 } })).toEqual({
      code,
      category,
      message: error.message,
      pipelineStage: 'compare',
      retryable,
      occurredAt: T1,
      details: { tab: 1 },
    });
  });

  it('uses the caller’s code and stage over the table', () => {
    const jobError = toJobError(new Error('x'), {
      kind: 'excel-diff',
      code: 'XLSX_PARSE_FAILED',
      pipelineStage: null,
      occurredAt: T1,
    });
    expect(jobError).toMatchObject({ code: 'XLSX_PARSE_FAILED', pipelineStage: null });
  });

  it.each(['user', 'superseded', 'shutdown', 'engine'] as const)(
    'shows nothing for a %s cancellation',
    (reason) => {
      expect(toJobError(new ComparisonWorkerCancelledError(reason))).toBeNull();
    },
  );
});
