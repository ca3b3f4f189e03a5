// A worker for the runtime self-check page. "sum" and "hold" run through the
// shared worker host; "backwards" and "silent" speak the protocol by hand to
// show how the main thread treats a worker that breaks it.
import { serveWorkerJobs } from '../contract/workerHost';
import { WORKER_PROTOCOL_VERSION } from '../contract/workerProtocol';
import { z } from 'zod';

const payloadSchema = z.strictObject({
  mode: z.enum(['sum', 'hold', 'backwards', 'silent']),
  numbers: z.array(z.number()),
  holdMs: z.number().optional(),
});
type ProbePayload = z.infer<typeof payloadSchema>;

const progress = (percent: number, stage: string) => ({
  percent,
  pipelineStage: 'compare' as const,
  stage,
  completedUnits: null,
  totalUnits: null,
  message: null,
});

const scope = globalThis as unknown as {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', fn: (e: { data: unknown }) => void): void;
};

// Misbehaving modes answer before the host sees the request.
scope.addEventListener('message', (event) => {
  const data = event.data as {
    kind?: string;
    jobId?: string;
    requestId?: number;
    payload?: unknown;
  };
  const parsed = payloadSchema.safeParse(data.payload);
  if (data.kind !== 'start' || !parsed.success) return;
  const envelope = {
    protocolVersion: WORKER_PROTOCOL_VERSION,
    jobId: data.jobId,
    requestId: data.requestId,
  };
  if (parsed.data.mode === 'backwards') {
    scope.postMessage({ ...envelope, kind: 'progress', progress: progress(50, 'half') });
    scope.postMessage({ ...envelope, kind: 'progress', progress: progress(10, 'back') });
  }
  if (parsed.data.mode === 'silent') {
    // Never answers; a heartbeat shows whether the worker still lives.
    const channel = new BroadcastChannel('kelvorin-runtime-probe');
    setInterval(() => channel.postMessage(data.jobId), 50);
  }
});

serveWorkerJobs<ProbePayload, number>({
  readPayload(payload) {
    const parsed = payloadSchema.safeParse(payload);
    if (!parsed.success) throw new Error('診断用payloadの形式が正しくありません');
    return parsed.data;
  },
  async run({ mode, numbers, holdMs }, context) {
    if (mode === 'backwards' || mode === 'silent') return new Promise<number>(() => {});
    context.reportProgress(progress(0, 'summing'));
    if (mode === 'hold') await new Promise((r) => setTimeout(r, holdMs ?? 500));
    context.reportProgress(progress(99, 'summed'));
    return numbers.reduce((a, b) => a + b, 0);
  },
  failure: { code: 'RUNTIME_PROBE_FAILED', details: {} },
});
