// The native engine's commands as the comparison client uses them. Tests
// hand the client a fake of this interface instead of the bridge.

import { invokeCommand, listen } from './bridge';
import type { ChangeListPage, Layout, NativeJobStatus } from './nativeCommands';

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
  /** Checked again by the caller against the session it asked for. */
  getSummary(sessionId: string): Promise<unknown>;
  /** Checked again by the caller against its range. */
  getPage(sessionId: string, layout: Layout, start: number, limit: number): Promise<unknown>;
  findChange(
    sessionId: string,
    layout: Layout,
    fromIndex: number | null,
    direction: 'next' | 'previous',
  ): Promise<number | null>;
  /** A page of the change list; `position` also asks which change holds that row. */
  listChanges(
    sessionId: string,
    layout: Layout,
    start: number,
    limit: number,
    position: number | null,
  ): Promise<ChangeListPage>;
  releaseSession(sessionId: string): Promise<void>;
  /** Raw job-status events (the client checks each one); returns the unsubscribe. */
  onJobStatus(listener: (payload: unknown) => void): () => void;
}

const done = () => undefined;

export const bridgeEngineApi: NativeEngineApi = {
  startComparison: (args) => invokeCommand('native_start_comparison', args),
  getJobStatus: (jobId) => invokeCommand('native_get_job_status', { jobId }),
  cancelJob: (jobId) => invokeCommand('native_cancel_job', { jobId }).then(done),
  releaseJob: (jobId) => invokeCommand('native_release_job', { jobId }).then(done),
  getSummary: (sessionId) => invokeCommand('native_get_comparison_summary', { sessionId }),
  getPage: (sessionId, layout, start, limit) =>
    invokeCommand('native_get_diff_page', { sessionId, layout, start, limit }),
  findChange: (sessionId, layout, fromIndex, direction) =>
    invokeCommand('native_find_change', { sessionId, layout, fromIndex, direction }),
  listChanges: (sessionId, layout, start, limit, position) =>
    invokeCommand('native_list_changes', { sessionId, layout, start, limit, position }),
  releaseSession: (sessionId) => invokeCommand('native_release_session', { sessionId }).then(done),
  // Raw, so that a broken event is the client's to drop and the next poll tells the truth.
  onJobStatus: (listener) => listen(JOB_STATUS_EVENT, listener),
};
