import type { PipelineStage } from './enums';
import type { JobError } from './job';
import type { JsonObject } from './jsonValue';
import { currentTimestamp } from './timestamp';
import {
  ComparisonWorkerCancelledError,
  ComparisonWorkerProtocolError,
  ComparisonWorkerRemoteError,
  ComparisonWorkerUnavailableError,
} from './workerErrors';
import { workerFailureMessage } from './workerHost';
import { workerKindEntry } from './workerKinds';

export interface JobErrorContext {
  /** Fills code and stage from the worker kinds table where they are not given. */
  readonly kind?: string;
  /** The code of a failure that is not the worker's own record. */
  readonly code?: string;
  readonly pipelineStage?: PipelineStage | null;
  readonly details?: JsonObject;
  readonly occurredAt?: string;
}

const FALLBACK_CODE = 'WORKER_JOB_FAILED';

/**
 * The `JobError` to show for a failed worker job, or null for a cancellation other than a
 * time-out, which is silent: the user or a newer request ended it on purpose.
 */
export function toJobError(error: unknown, context: JobErrorContext = {}): JobError | null {
  if (error instanceof ComparisonWorkerCancelledError && error.reason !== 'timeout') return null;
  const occurredAt = context.occurredAt ?? currentTimestamp();
  if (error instanceof ComparisonWorkerRemoteError) return { ...error.record, occurredAt };
  const entry = context.kind === undefined ? null : workerKindEntry(context.kind);
  const unavailable = error instanceof ComparisonWorkerUnavailableError;
  const protocol = error instanceof ComparisonWorkerProtocolError;
  const code =
    context.code ?? (unavailable ? entry?.unavailableCode : entry?.failedCode) ?? FALLBACK_CODE;
  return {
    code,
    category: protocol ? 'security' : 'engine',
    message: workerFailureMessage(error),
    pipelineStage:
      context.pipelineStage === undefined ? (entry?.pipelineStage ?? null) : context.pipelineStage,
    retryable: !unavailable && !protocol,
    occurredAt,
    details: context.details ?? {},
  };
}
