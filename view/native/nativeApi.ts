// The native engine's commands as the comparison client uses them: each call
// sends its named arguments and checks the answer's shape. Tests hand the
// client a fake of this interface instead of the bridge.

import { invoke, listen } from './bridge';
import {
  findChangeSchema,
  jobStatusSchema,
  sourceDescriptorSchema,
  startResultSchema,
  type NativeJobStatus,
  type NativeLayout,
  type SourceDescriptor,
} from './nativeSchemas';
import { INVALID_ANSWER, NativeResultError } from './nativeChecks';
import type { z } from 'zod';

export const JOB_STATUS_EVENT = 'native-engine://job-status';

export interface NativeEngineApi {
  startComparison(args: {
    leftSourceId: string;
    rightSourceId: string;
    ignoreWhitespace: boolean;
  }): Promise<{ jobId: string }>;
  getJobStatus(jobId: string): Promise<NativeJobStatus>;
  cancelJob(jobId: string): Promise<void>;
  releaseJob(jobId: string): Promise<void>;
  /** Unchecked: the caller checks the summary against the session it asked for. */
  getSummary(sessionId: string): Promise<unknown>;
  /** Unchecked: the caller checks the page against its range. */
  getPage(sessionId: string, layout: NativeLayout, start: number, limit: number): Promise<unknown>;
  findChange(
    sessionId: string,
    layout: NativeLayout,
    fromIndex: number | null,
    direction: 'next' | 'previous',
  ): Promise<number | null>;
  releaseSession(sessionId: string): Promise<void>;
  /** Job-status events; returns the unsubscribe. */
  onJobStatus(listener: (payload: unknown) => void): () => void;
}

function shaped<T>(schema: z.ZodType<T>, value: unknown, what: string): T {
  const parsed = schema.safeParse(value);
  if (!parsed.success) throw new NativeResultError(`${INVALID_ANSWER}（${what}）`);
  return parsed.data;
}

export function pickSource(side: 'left' | 'right'): Promise<SourceDescriptor | null> {
  return invoke('native_pick_source', { side }).then((value) =>
    shaped(sourceDescriptorSchema.nullable(), value, 'source'),
  );
}

export function releaseSource(sourceId: string): Promise<void> {
  return invoke('native_release_source', { sourceId }).then(() => undefined);
}

export const bridgeEngineApi: NativeEngineApi = {
  startComparison: (args) =>
    invoke('native_start_comparison', args).then((v) => shaped(startResultSchema, v, 'start')),
  getJobStatus: (jobId) =>
    invoke('native_get_job_status', { jobId }).then((v) => shaped(jobStatusSchema, v, 'status')),
  cancelJob: (jobId) => invoke('native_cancel_job', { jobId }).then(() => undefined),
  releaseJob: (jobId) => invoke('native_release_job', { jobId }).then(() => undefined),
  getSummary: (sessionId) => invoke('native_get_comparison_summary', { sessionId }),
  getPage: (sessionId, layout, start, limit) =>
    invoke('native_get_diff_page', { sessionId, layout, start, limit }),
  findChange: (sessionId, layout, fromIndex, direction) =>
    invoke('native_find_change', {
      sessionId,
      layout,
      direction,
      ...(fromIndex === null ? {} : { fromIndex }),
    }).then((v) => shaped(findChangeSchema, v, 'findChange')),
  releaseSession: (sessionId) =>
    invoke('native_release_session', { sessionId }).then(() => undefined),
  onJobStatus: (listener) => listen(JOB_STATUS_EVENT, listener),
};
