import type { PipelineStage } from './enums';

export interface WorkerKindEntry {
  /** Null where the work may take as long as it needs. */
  readonly timeoutMs: number | null;
  /** Codes shown for a worker that cannot start or that fails; null where the caller names its own. */
  readonly unavailableCode: string | null;
  readonly failedCode: string | null;
  readonly pipelineStage: PipelineStage | null;
}

export const WORKER_KINDS = {
  'text-diff': {
    timeoutMs: 120000,
    unavailableCode: 'TEXT_DIFF_WORKER_UNAVAILABLE',
    failedCode: 'TEXT_DIFF_WORKER_FAILED',
    pipelineStage: 'compare',
  },
  'excel-diff': {
    timeoutMs: 120000,
    unavailableCode: 'EXCEL_DIFF_WORKER_UNAVAILABLE',
    failedCode: 'EXCEL_DIFF_WORKER_FAILED',
    pipelineStage: 'decode',
  },
  'xlsx-parse': {
    timeoutMs: 8000,
    unavailableCode: null,
    failedCode: null,
    pipelineStage: null,
  },
} as const satisfies Record<string, WorkerKindEntry>;

export type WorkerKind = keyof typeof WORKER_KINDS;

export function isWorkerKind(kind: string): kind is WorkerKind {
  return Object.hasOwn(WORKER_KINDS, kind);
}

export function workerKindEntry(kind: string): WorkerKindEntry | null {
  return isWorkerKind(kind) ? WORKER_KINDS[kind] : null;
}
