import { isCancellationReason, type CancellationReason } from './enums';
import { identifierSchema } from './primitives';
import {
  ComparisonWorkerCancelledError,
  ComparisonWorkerProtocolError,
  ComparisonWorkerRemoteError,
  ComparisonWorkerTimeoutError,
  ComparisonWorkerTransportError,
  ComparisonWorkerUnavailableError,
  WORKER_CRASHED,
  WORKER_PROGRESS_NOT_MONOTONIC,
  WORKER_REPLY_ENVELOPE_INVALID,
  WORKER_REPLY_INVALID,
  WORKER_REPLY_UNDECODABLE,
  WORKER_RESULT_INVALID,
  WORKER_SEND_FAILED,
  WORKER_TIMEOUT_INVALID,
} from './workerErrors';
import { workerKindEntry } from './workerKinds';
import {
  MAX_WORKER_REQUEST_ID,
  WORKER_PROTOCOL_VERSION,
  checkWorkerProgressTransition,
  parseWorkerReply,
  readWorkerEnvelope,
  workerRequestIdSchema,
  type WorkerProgress,
} from './workerProtocol';

/**
 * The part of a DOM `Worker` the dispatcher uses, so tests can stand in for one. Every factory
 * is written out in `view/workers/workerFactories.ts`, `() => new Worker(new URL('…',
 * import.meta.url), { type: 'module' })`, the form the bundler recognises as a worker entry.
 */
export interface WorkerLike {
  postMessage(message: unknown, transfer: Transferable[]): void;
  terminate(): void;
  addEventListener(type: 'message', listener: (event: { readonly data: unknown }) => void): void;
  addEventListener(type: 'messageerror', listener: (event: unknown) => void): void;
  addEventListener(
    type: 'error',
    listener: (event: { readonly message?: string; preventDefault?(): void }) => void,
  ): void;
}

/** Request ids count up per page and wrap to 1 after the largest safe integer. */
export function createRequestIdCounter(first = 1): () => number {
  let next = first;
  return () => {
    const id = next;
    next = id >= MAX_WORKER_REQUEST_ID ? 1 : id + 1;
    return id;
  };
}

export const nextWorkerRequestId = createRequestIdCounter();

/** "worker:" + kind + ":" + epoch milliseconds + ":" + request id, the kind made safe. */
export function defaultWorkerJobId(kind: string, requestId: number, nowMs = Date.now()): string {
  const safeKind = kind.replace(/[^A-Za-z0-9_-]/gu, '-').slice(0, 64) || 'comparison';
  return `worker:${safeKind}:${nowMs}:${requestId}`;
}

export interface WorkerJobOptions<Result> {
  /** A kind of the worker kinds table, or another name for a worker of its own. */
  readonly kind: string;
  readonly createWorker: () => WorkerLike;
  readonly payload: unknown;
  readonly transfer?: Transferable[];
  readonly requestId?: number;
  readonly jobId?: string;
  /** Milliseconds; null for none. By default the kind's time-out from the worker kinds table. */
  readonly timeoutMs?: number | null;
  readonly signal?: AbortSignal;
  /** The reason used when `signal` aborts without a cancellation reason of its own. */
  readonly abortReason?: CancellationReason;
  /** Returns the typed result or throws when the worker's result has the wrong shape. */
  readonly readResult: (result: unknown) => Result;
  readonly onProgress?: (progress: WorkerProgress) => void;
}

export interface WorkerJobHandle<Result> {
  readonly jobId: string;
  readonly requestId: number;
  readonly result: Promise<Result>;
  /** Cancels the job; false when it had already settled. */
  cancel(reason?: CancellationReason): boolean;
  isActive(): boolean;
}

function errorMessage(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message !== '') return error.message;
  if (typeof error === 'string' && error !== '') return error;
  return fallback;
}

/**
 * Runs one job in a fresh worker and ends the worker when the job settles, whichever way.
 * Replies for other jobs or requests are ignored, as is everything after the job settled.
 */
export function dispatchWorkerJob<Result>(
  options: WorkerJobOptions<Result>,
): WorkerJobHandle<Result> {
  const requestId = options.requestId ?? nextWorkerRequestId();
  const jobId = options.jobId ?? defaultWorkerJobId(options.kind, requestId);
  const timeoutMs =
    options.timeoutMs === undefined
      ? (workerKindEntry(options.kind)?.timeoutMs ?? null)
      : options.timeoutMs;

  let settled = false;
  let worker: WorkerLike | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let lastProgress: WorkerProgress | null = null;
  let resolveResult!: (value: Result) => void;
  let rejectResult!: (error: unknown) => void;
  const result = new Promise<Result>((resolve, reject) => {
    resolveResult = resolve;
    rejectResult = reject;
  });

  const signal = options.signal;
  const abortReason = (): CancellationReason =>
    isCancellationReason(signal?.reason) ? signal.reason : (options.abortReason ?? 'superseded');
  const onAbort = (): void => {
    cancel(abortReason());
  };

  const cleanUp = (): void => {
    if (timer !== undefined) clearTimeout(timer);
    signal?.removeEventListener('abort', onAbort);
    if (worker !== null) {
      try {
        worker.terminate();
      } catch {
        // Nothing is left to do with a worker that cannot even be ended.
      }
    }
  };

  const settle = (outcome: { ok: true; value: Result } | { ok: false; error: unknown }): void => {
    if (settled) return;
    settled = true;
    cleanUp();
    if (outcome.ok) resolveResult(outcome.value);
    else rejectResult(outcome.error);
  };
  const fail = (error: unknown): void => settle({ ok: false, error });

  const post = (message: Record<string, unknown>, transfer: Transferable[] = []): void => {
    worker?.postMessage(
      { protocolVersion: WORKER_PROTOCOL_VERSION, jobId, requestId, ...message },
      transfer,
    );
  };

  function cancel(reason: CancellationReason = 'user'): boolean {
    if (settled) return false;
    try {
      post({ kind: 'cancel', reason });
    } catch {
      // The job ends here whether or not the worker hears about it.
    }
    fail(
      reason === 'timeout' && timeoutMs !== null
        ? new ComparisonWorkerTimeoutError(timeoutMs)
        : new ComparisonWorkerCancelledError(reason),
    );
    return true;
  }

  const onMessage = (event: { readonly data: unknown }): void => {
    if (settled) return;
    const envelope = readWorkerEnvelope(event.data);
    if (envelope === null) {
      fail(new ComparisonWorkerProtocolError(WORKER_REPLY_ENVELOPE_INVALID));
      return;
    }
    if (envelope.jobId !== jobId || envelope.requestId !== requestId) return;
    const parsed = parseWorkerReply(event.data);
    if (!parsed.ok) {
      fail(new ComparisonWorkerProtocolError(WORKER_REPLY_INVALID, { cause: parsed.issues }));
      return;
    }
    const reply = parsed.value;
    switch (reply.kind) {
      case 'progress':
        try {
          checkWorkerProgressTransition(lastProgress, reply.progress);
        } catch (error) {
          fail(new ComparisonWorkerProtocolError(WORKER_PROGRESS_NOT_MONOTONIC, { cause: error }));
          return;
        }
        lastProgress = reply.progress;
        try {
          options.onProgress?.(reply.progress);
        } catch (error) {
          fail(error);
        }
        return;
      case 'result': {
        let value: Result;
        try {
          value = options.readResult(reply.result);
        } catch (error) {
          fail(new ComparisonWorkerProtocolError(WORKER_RESULT_INVALID, { cause: error }));
          return;
        }
        settle({ ok: true, value });
        return;
      }
      case 'error':
        fail(new ComparisonWorkerRemoteError(reply.error));
        return;
      case 'cancelled':
        fail(new ComparisonWorkerCancelledError(reply.reason));
        return;
    }
  };

  const handle: WorkerJobHandle<Result> = {
    jobId,
    requestId,
    result,
    cancel: (reason) => cancel(reason),
    isActive: () => !settled,
  };

  if (
    timeoutMs !== null &&
    !(typeof timeoutMs === 'number' && Number.isFinite(timeoutMs) && timeoutMs > 0)
  ) {
    fail(new RangeError(WORKER_TIMEOUT_INVALID));
    return handle;
  }
  if (!workerRequestIdSchema.safeParse(requestId).success) {
    fail(new RangeError('worker requestId must be a positive safe integer'));
    return handle;
  }
  if (!identifierSchema.safeParse(jobId).success) {
    fail(new RangeError('worker jobId must hold 1 to 512 code units'));
    return handle;
  }
  if (signal?.aborted === true) {
    // Nothing has been sent yet, so there is no worker to tell.
    fail(new ComparisonWorkerCancelledError(abortReason()));
    return handle;
  }

  try {
    worker = options.createWorker();
  } catch (error) {
    fail(new ComparisonWorkerUnavailableError(error));
    return handle;
  }
  worker.addEventListener('message', onMessage);
  worker.addEventListener('messageerror', () => {
    fail(new ComparisonWorkerTransportError(WORKER_REPLY_UNDECODABLE));
  });
  worker.addEventListener('error', (event) => {
    event.preventDefault?.();
    fail(new ComparisonWorkerTransportError(event.message || WORKER_CRASHED));
  });
  signal?.addEventListener('abort', onAbort, { once: true });
  if (timeoutMs !== null) timer = setTimeout(() => cancel('timeout'), timeoutMs);

  try {
    post({ kind: 'start', payload: options.payload }, options.transfer ?? []);
  } catch (error) {
    fail(
      new ComparisonWorkerTransportError(errorMessage(error, WORKER_SEND_FAILED), { cause: error }),
    );
  }
  return handle;
}
