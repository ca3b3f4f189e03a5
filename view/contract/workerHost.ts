import type { ErrorCategory, PipelineStage } from './enums';
import type { JsonObject } from './jsonValue';
import {
  WORKER_PROTOCOL_VERSION,
  checkWorkerProgressTransition,
  parseWorkerProgress,
  parseWorkerRequest,
  readWorkerEnvelope,
  type WorkerEnvelope,
  type WorkerError,
  type WorkerProgress,
  type WorkerReply,
} from './workerProtocol';

type DistributiveOmit<T, K extends PropertyKey> = T extends unknown ? Omit<T, K> : never;

/** The part of a worker's global scope (or of a message port) the host talks through. */
export interface WorkerHostPort {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: { readonly data: unknown }) => void): void;
  removeEventListener(type: 'message', listener: (event: { readonly data: unknown }) => void): void;
}

/** What a worker's failures carry unless the failure says otherwise. */
export interface WorkerFailureDefaults {
  readonly code: string;
  /** `engine` by default. */
  readonly category?: ErrorCategory;
  /** None by default. */
  readonly pipelineStage?: PipelineStage | null;
  /** True by default. */
  readonly retryable?: boolean;
  /** Empty by default. */
  readonly details?: JsonObject;
}

export interface WorkerJobContext {
  readonly jobId: string;
  readonly requestId: number;
  /** Sends a progress report; it must not move backwards. Ignored once the job is cancelled. */
  reportProgress(progress: WorkerProgress): void;
  isCancellationRequested(): boolean;
}

export interface WorkerJobDefinition<Payload, Result> {
  /** Returns the payload the job works on, or throws an error whose message says what is wrong. */
  readonly readPayload: (payload: unknown) => Payload;
  readonly run: (payload: Payload, context: WorkerJobContext) => Result | Promise<Result>;
  readonly failure: WorkerFailureDefaults;
  /** Overrides of the defaults for one failure, such as a resource-limit error's own code. */
  readonly describeFailure?: (error: unknown) => Partial<WorkerFailureDefaults> | undefined;
  /** Buffers of the result to transfer instead of copying. */
  readonly transferResult?: (result: Result) => Transferable[];
}

const MESSAGE_LIMIT = 16384;
export const WORKER_BUSY_MESSAGE = 'Workerは別の要求を処理中です';
export const WORKER_REQUEST_INVALID_MESSAGE = 'Worker要求が共通プロトコルに違反しています';
const NO_MESSAGE = 'Workerで予期しないエラーが発生しました';
const EMPTY_MESSAGE = 'Workerでエラーが発生しました';

/** The message of a failure, cut to what a `JobError` may hold. */
export function workerFailureMessage(error: unknown): string {
  let message: unknown;
  if (typeof error === 'string') message = error;
  else if (typeof error === 'object' && error !== null && 'message' in error)
    message = error.message;
  if (typeof message !== 'string') return NO_MESSAGE;
  if (message === '') return EMPTY_MESSAGE;
  return message.slice(0, MESSAGE_LIMIT);
}

function failureRecord(
  error: unknown,
  defaults: WorkerFailureDefaults,
  overrides: Partial<WorkerFailureDefaults> = {},
): WorkerError {
  const merged = { ...defaults, ...overrides };
  return {
    code: merged.code,
    category: merged.category ?? 'engine',
    message: workerFailureMessage(error),
    pipelineStage: merged.pipelineStage ?? null,
    retryable: merged.retryable ?? true,
    details: merged.details ?? {},
  };
}

interface ActiveJob extends WorkerEnvelope {
  cancelled: boolean;
  lastProgress: WorkerProgress | null;
}

/**
 * Serves jobs inside a background worker, one at a time. Call it once from the worker's entry
 * with the worker's global scope; it returns a function that stops listening.
 */
export function runWorkerHost<Payload, Result>(
  port: WorkerHostPort,
  definition: WorkerJobDefinition<Payload, Result>,
): () => void {
  let active: ActiveJob | null = null;

  const send = (
    envelope: WorkerEnvelope,
    reply: DistributiveOmit<WorkerReply, 'protocolVersion' | 'jobId' | 'requestId'>,
    transfer?: Transferable[],
  ): void => {
    const message = {
      protocolVersion: WORKER_PROTOCOL_VERSION,
      jobId: envelope.jobId,
      requestId: envelope.requestId,
      ...reply,
    };
    if (transfer === undefined) port.postMessage(message);
    else port.postMessage(message, transfer);
  };

  const sendError = (envelope: WorkerEnvelope, error: WorkerError): void => {
    send(envelope, { kind: 'error', error });
  };

  const refuse = (
    envelope: WorkerEnvelope,
    code: string,
    message: string,
    boundary: string,
  ): void => {
    sendError(envelope, {
      code,
      category: 'input',
      message: workerFailureMessage(message),
      pipelineStage: null,
      retryable: false,
      details: { boundary },
    });
  };

  const finish = (job: ActiveJob, settle: () => void): void => {
    if (active === job) active = null;
    // A cancelled job has already been answered; whatever it produced afterwards is dropped.
    if (!job.cancelled) settle();
  };

  const start = (envelope: WorkerEnvelope, rawPayload: unknown): void => {
    if (active !== null) {
      sendError(envelope, {
        code: 'WORKER_BUSY',
        category: 'resourceLimit',
        message: WORKER_BUSY_MESSAGE,
        pipelineStage: null,
        retryable: true,
        details: { boundary: 'dispatch' },
      });
      return;
    }
    let payload: Payload;
    try {
      payload = definition.readPayload(rawPayload);
    } catch (error) {
      refuse(envelope, 'WORKER_PAYLOAD_INVALID', workerFailureMessage(error), 'payload');
      return;
    }
    const job: ActiveJob = { ...envelope, cancelled: false, lastProgress: null };
    active = job;
    const context: WorkerJobContext = {
      jobId: envelope.jobId,
      requestId: envelope.requestId,
      isCancellationRequested: () => job.cancelled,
      reportProgress: (progress) => {
        if (job.cancelled) return;
        const parsed = parseWorkerProgress(progress);
        if (!parsed.ok) {
          const issue = parsed.issues[0];
          const where = issue === undefined ? '' : `${issue.path || '(record)'}: ${issue.message}`;
          throw new TypeError(`worker progress is invalid: ${where}`);
        }
        checkWorkerProgressTransition(job.lastProgress, parsed.value);
        job.lastProgress = parsed.value;
        send(envelope, { kind: 'progress', progress: parsed.value });
      },
    };
    const fail = (error: unknown): void => {
      sendError(
        envelope,
        failureRecord(error, definition.failure, definition.describeFailure?.(error)),
      );
    };
    void Promise.resolve()
      .then(() => definition.run(payload, context))
      .then(
        (result) =>
          finish(job, () => {
            try {
              send(envelope, { kind: 'result', result }, definition.transferResult?.(result));
            } catch (error) {
              // A result the channel cannot carry (a function, a detached buffer) is a failure.
              fail(error);
            }
          }),
        (error: unknown) => finish(job, () => fail(error)),
      );
  };

  const listener = (event: { readonly data: unknown }): void => {
    const message = event.data;
    const envelope = readWorkerEnvelope(message);
    if (envelope === null) return;
    const parsed = parseWorkerRequest(message);
    if (!parsed.ok) {
      refuse(envelope, 'WORKER_PROTOCOL_ERROR', WORKER_REQUEST_INVALID_MESSAGE, 'request');
      return;
    }
    const request = parsed.value;
    if (request.kind === 'start') {
      start(envelope, request.payload);
      return;
    }
    const job = active;
    if (job === null || job.cancelled) return;
    if (job.jobId !== request.jobId || job.requestId !== request.requestId) return;
    job.cancelled = true;
    send(envelope, { kind: 'cancelled', reason: request.reason });
  };

  port.addEventListener('message', listener);
  return () => port.removeEventListener('message', listener);
}

/**
 * Serves jobs from the global scope of the dedicated worker this runs in. The program's type
 * library describes the global scope as a window, whose `postMessage` differs, hence the cast.
 * A worker entry is then one line: `serveWorkerJobs(textDiffJob)`.
 */
export function serveWorkerJobs<Payload, Result>(
  definition: WorkerJobDefinition<Payload, Result>,
): () => void {
  return runWorkerHost(globalThis as unknown as WorkerHostPort, definition);
}
