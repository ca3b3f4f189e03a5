// Self-check of the worker job runtime in the real web engine: each case runs a
// job in a real module worker and reports what the main thread saw.
import { dispatchWorkerJob } from '../contract/dispatchWorkerJob';
import { WORKER_PROTOCOL_VERSION } from '../contract/workerProtocol';
import { workerFactories } from '../workers/workerFactories';

const createWorker = workerFactories.runtimeProbe;

interface Outcome {
  result?: number;
  error?: { name: string; message: string };
  progress: number[];
  elapsedMs: number;
  extra?: Record<string, unknown>;
}

function describe(e: unknown): { name: string; message: string } {
  return e instanceof Error
    ? { name: e.name, message: e.message }
    : { name: 'unknown', message: String(e) };
}

async function dispatch(payload: unknown, timeoutMs: number | null): Promise<Outcome> {
  const progress: number[] = [];
  const started = performance.now();
  const handle = dispatchWorkerJob<number>({
    kind: 'runtime-probe',
    createWorker,
    payload,
    timeoutMs,
    readResult: (r) => {
      if (typeof r !== 'number') throw new Error('not a number');
      return r;
    },
    onProgress: (p) => progress.push(p.percent),
  });
  try {
    const result = await handle.result;
    return { result, progress, elapsedMs: performance.now() - started };
  } catch (e) {
    return { error: describe(e), progress, elapsedMs: performance.now() - started };
  }
}

/** Two starts sent to one worker: the second is refused while the first goes on. */
async function busy(): Promise<Outcome> {
  const worker = createWorker();
  const replies: { requestId: number; kind: string; code?: string; result?: unknown }[] = [];
  const done = new Promise<void>((resolve) => {
    worker.addEventListener('message', (e: MessageEvent) => {
      const m = e.data as {
        requestId: number;
        kind: string;
        error?: { code: string };
        result?: unknown;
      };
      replies.push({ requestId: m.requestId, kind: m.kind, code: m.error?.code, result: m.result });
      if (m.requestId === 1 && m.kind === 'result') resolve();
    });
  });
  const start = (requestId: number, payload: unknown) =>
    worker.postMessage({
      protocolVersion: WORKER_PROTOCOL_VERSION,
      jobId: `probe-${requestId}`,
      requestId,
      kind: 'start',
      payload,
    });
  start(1, { mode: 'hold', numbers: [1, 2], holdMs: 300 });
  start(2, { mode: 'sum', numbers: [5] });
  await done;
  worker.terminate();
  return {
    progress: [],
    elapsedMs: 0,
    extra: { replies: replies.filter((r) => r.kind !== 'progress') },
  };
}

/** A worker that never answers: the time-out rejects and the worker is ended. */
async function timeout(): Promise<Outcome> {
  const channel = new BroadcastChannel('kelvorin-runtime-probe');
  let beats = 0;
  channel.onmessage = () => beats++;
  const outcome = await dispatch({ mode: 'silent', numbers: [] }, 300);
  // A beat posted just before the worker ended may still be on its way; count
  // only what arrives once that moment has passed.
  await new Promise((r) => setTimeout(r, 150));
  const beatsAtTimeout = beats;
  await new Promise((r) => setTimeout(r, 400));
  channel.close();
  return { ...outcome, extra: { beatsAtTimeout, beatsAfter: beats - beatsAtTimeout } };
}

const cases: Record<string, () => Promise<Outcome>> = {
  sum: () => dispatch({ mode: 'sum', numbers: [1, 2, 3] }, 5000),
  backwards: () => dispatch({ mode: 'backwards', numbers: [] }, 5000),
  busy,
  timeout,
};

declare global {
  interface Window {
    __workerRuntimeProbe?: { run(name: string): Promise<Outcome> };
  }
}

window.__workerRuntimeProbe = {
  async run(name) {
    const c = cases[name];
    if (!c) throw new Error(`unknown case ${name}`);
    const outcome = await c();
    const report = document.getElementById('report');
    if (report) report.textContent += `${name}: ${JSON.stringify(outcome)}\n`;
    return outcome;
  },
};
