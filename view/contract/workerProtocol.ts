import { z } from 'zod';
import {
  cancellationReasonSchema,
  errorCategorySchema,
  pipelineStageIndex,
  pipelineStageSchema,
} from './enums';
import { defineRecord, type RuleContext } from './issues';
import { jsonObjectSchema } from './jsonValue';
import { boundedString, identifierSchema, nonNegativeIntegerSchema } from './primitives';

/** Messages between the main thread and a background worker, version 1. */
export const WORKER_PROTOCOL_VERSION = 1;

export const MAX_WORKER_REQUEST_ID = Number.MAX_SAFE_INTEGER;
export const workerRequestIdSchema = z.int().min(1).max(MAX_WORKER_REQUEST_ID);

const envelope = {
  protocolVersion: z.literal(WORKER_PROTOCOL_VERSION),
  jobId: identifierSchema,
  requestId: workerRequestIdSchema,
};

export const workerEnvelopeStructure = z.object(envelope);
export interface WorkerEnvelope {
  readonly jobId: string;
  readonly requestId: number;
}

/** The job and request a message belongs to, when it carries a valid version, job id and request id. */
export function readWorkerEnvelope(message: unknown): WorkerEnvelope | null {
  const parsed = workerEnvelopeStructure.safeParse(message);
  return parsed.success ? { jobId: parsed.data.jobId, requestId: parsed.data.requestId } : null;
}

export const workerProgressStructure = z.strictObject({
  percent: z.int().min(0).max(99),
  pipelineStage: pipelineStageSchema,
  stage: boundedString(1, 256),
  completedUnits: nonNegativeIntegerSchema.nullable(),
  totalUnits: nonNegativeIntegerSchema.nullable(),
  message: boundedString(0, 4096).nullable(),
});
export type WorkerProgress = z.infer<typeof workerProgressStructure>;

export function checkWorkerProgress(progress: WorkerProgress, context: RuleContext): void {
  if (
    progress.completedUnits !== null &&
    progress.totalUnits !== null &&
    progress.completedUnits > progress.totalUnits
  ) {
    context.issue(['completedUnits'], 'workerの完了数は総数以下である必要があります');
  }
}

export const workerProgressRecord = defineRecord(
  'WorkerProgress',
  workerProgressStructure,
  checkWorkerProgress,
);
export const parseWorkerProgress = workerProgressRecord.parse;

/** A worker's structured failure: a `JobError` without its time, which the main thread adds. */
export const workerErrorStructure = z.strictObject({
  code: boundedString(1, 256),
  category: errorCategorySchema,
  message: boundedString(1, 16384),
  pipelineStage: pipelineStageSchema.nullable(),
  retryable: z.boolean(),
  details: jsonObjectSchema,
});
export type WorkerError = z.infer<typeof workerErrorStructure>;

export const workerStartRequestStructure = z.strictObject({
  ...envelope,
  kind: z.literal('start'),
  payload: z.unknown().optional(),
});
export const workerCancelRequestStructure = z.strictObject({
  ...envelope,
  kind: z.literal('cancel'),
  reason: cancellationReasonSchema,
});
export const workerRequestStructure = z.discriminatedUnion('kind', [
  workerStartRequestStructure,
  workerCancelRequestStructure,
]);
export type WorkerStartRequest = z.infer<typeof workerStartRequestStructure>;
export type WorkerCancelRequest = z.infer<typeof workerCancelRequestStructure>;
export type WorkerRequest = z.infer<typeof workerRequestStructure>;

export const workerRequestRecord = defineRecord('WorkerRequest', workerRequestStructure, () => {});
export const parseWorkerRequest = workerRequestRecord.parse;

export const workerProgressReplyStructure = z.strictObject({
  ...envelope,
  kind: z.literal('progress'),
  progress: workerProgressStructure,
});
export const workerResultReplyStructure = z.strictObject({
  ...envelope,
  kind: z.literal('result'),
  result: z.unknown().optional(),
});
export const workerErrorReplyStructure = z.strictObject({
  ...envelope,
  kind: z.literal('error'),
  error: workerErrorStructure,
});
export const workerCancelledReplyStructure = z.strictObject({
  ...envelope,
  kind: z.literal('cancelled'),
  reason: cancellationReasonSchema,
});
export const workerReplyStructure = z.discriminatedUnion('kind', [
  workerProgressReplyStructure,
  workerResultReplyStructure,
  workerErrorReplyStructure,
  workerCancelledReplyStructure,
]);
export type WorkerReply = z.infer<typeof workerReplyStructure>;

export function checkWorkerReply(reply: WorkerReply, context: RuleContext): void {
  if (reply.kind === 'progress') checkWorkerProgress(reply.progress, context.at('progress'));
}

export const workerReplyRecord = defineRecord(
  'WorkerReply',
  workerReplyStructure,
  checkWorkerReply,
);
export const parseWorkerReply = workerReplyRecord.parse;

export class WorkerProgressTransitionError extends Error {
  override readonly name = 'WorkerProgressTransitionError';
  constructor(readonly violation: string) {
    super(`worker progress transition rejected: ${violation}`);
  }
}

/** Progress only moves forward; both ends check every report against the one before it. */
export function checkWorkerProgressTransition(
  previous: WorkerProgress | null,
  next: WorkerProgress,
): void {
  if (previous === null) return;
  const fail = (violation: string): never => {
    throw new WorkerProgressTransitionError(violation);
  };
  if (next.percent < previous.percent) fail('percent moved backwards');
  if (pipelineStageIndex(next.pipelineStage) < pipelineStageIndex(previous.pipelineStage)) {
    fail('pipeline stage moved backwards');
  }
  if (
    previous.completedUnits !== null &&
    (next.completedUnits === null || next.completedUnits < previous.completedUnits)
  ) {
    fail('completed units moved backwards');
  }
  if (previous.totalUnits !== null && next.totalUnits !== previous.totalUnits) {
    fail('known total units changed');
  }
}
