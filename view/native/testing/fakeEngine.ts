// A scripted native engine for the client's tests: statuses are handed out
// as the test says, and every release is recorded.

import type { NativeEngineApi } from '../nativeApi';
import type {
  ComparisonSummary as NativeSummary,
  DiffPageRow as NativeRow,
  NativeJobStatus,
} from '../nativeCommands';

export const JOB = 'job-00000000000000000000000000000001';
export const SESSION = 'session-00000000000000000000000000000001';

export function status(change: Partial<NativeJobStatus> = {}): NativeJobStatus {
  return {
    jobId: JOB,
    phase: 'running',
    progress: 10,
    stage: 'readingLeft',
    sessionId: null,
    error: null,
    ...change,
  };
}

export const completed = (change: Partial<NativeJobStatus> = {}) =>
  status({ phase: 'completed', progress: 100, stage: 'completed', sessionId: SESSION, ...change });

export function summary(change: Partial<NativeSummary> = {}): NativeSummary {
  return {
    sessionId: SESSION,
    stats: { added: 1, removed: 0, modified: 1, unchanged: 8, total: 10 },
    leftEol: 'lf',
    rightEol: 'lf',
    leftNoNewlineAtEof: false,
    rightNoNewlineAtEof: false,
    splitRowCount: 10,
    unifiedRowCount: 11,
    changeCount: 2,
    splitChangeBuckets: [0, 0, 1, 0, 0, 0, 0, 0, 1, 0],
    unifiedChangeBuckets: [0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0],
    ...change,
  };
}

export function row(index: number, change: Partial<NativeRow> = {}): NativeRow {
  return {
    index,
    type: 'equal',
    displayType: 'equal',
    side: null,
    leftLineNo: index + 1,
    rightLineNo: index + 1,
    leftContent: `line ${index}`,
    rightContent: `line ${index}`,
    leftTruncated: false,
    rightTruncated: false,
    leftNoNewlineAtEof: false,
    rightNoNewlineAtEof: false,
    ...change,
  };
}

/** A page of equal rows from `start`, at most `limit`, of a layout of `total` rows. */
export function page(start: number, limit: number, total: number) {
  const first = Math.min(start, total);
  const end = Math.min(total, first + Math.max(1, limit));
  const rows = [];
  for (let i = first; i < end; i += 1) rows.push(row(i));
  return { start: first, end, total, rows, hasMore: end < total };
}

export interface FakeEngine extends NativeEngineApi {
  readonly calls: string[];
  readonly released: { jobs: string[]; sessions: string[] };
  /** What the next status poll answers. */
  nextStatus: NativeJobStatus | Error;
  startAnswer: { jobId: string } | Error;
  summaryAnswer: unknown;
  emit(payload: unknown): void;
}

export function fakeEngine(): FakeEngine {
  const listeners = new Set<(payload: unknown) => void>();
  const engine: FakeEngine = {
    calls: [],
    released: { jobs: [], sessions: [] },
    nextStatus: status({ phase: 'queued', progress: 0, stage: 'queued' }),
    startAnswer: { jobId: JOB },
    summaryAnswer: summary(),
    emit: (payload) => {
      for (const listener of [...listeners]) listener(payload);
    },
    async startComparison() {
      engine.calls.push('start');
      if (engine.startAnswer instanceof Error) throw engine.startAnswer;
      return engine.startAnswer;
    },
    async getJobStatus() {
      engine.calls.push('status');
      if (engine.nextStatus instanceof Error) throw engine.nextStatus;
      return engine.nextStatus;
    },
    async cancelJob(jobId) {
      engine.calls.push(`cancel ${jobId}`);
    },
    async releaseJob(jobId) {
      engine.released.jobs.push(jobId);
    },
    async getSummary() {
      engine.calls.push('summary');
      return engine.summaryAnswer;
    },
    async getPage(_sessionId, _layout, start, limit) {
      return page(start, limit, 10);
    },
    async findChange() {
      return null;
    },
    async listChanges(_sessionId, _layout, start) {
      return { total: 0, start: Math.min(start, 0), changes: [], positionChange: null };
    },
    async releaseSession(sessionId) {
      engine.released.sessions.push(sessionId);
    },
    onJobStatus(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  return engine;
}
