import { z } from 'zod';
import {
  dispatchWorkerJob,
  RetryTracker,
  toJobError,
  type ComparisonProfile,
  type JobError,
  type RetryState,
  type WorkerJobHandle,
  type WorkerJobOptions,
  type WorkerLike,
  type WorkerProgress,
} from '../../contract';
import { EMPTY_TEXT_DIFF_RESULT, type TextDiffResult } from '../textDiffTypes';
import { runTextDiff, type TextDiffPayload } from './textDiffJob';

// The owner of the text comparisons of the workspace's tabs (main thread).
//
// - A tab's first result is computed right here when no profile is applied
//   and both texts together hold at most 200000 code units; everything else
//   (later input changes, every profile run) goes to a fresh `text-diff`
//   worker with a 120000 ms time-out.
// - Each tab keeps one cache entry: its texts, `ignoreWhitespace`, the profile
//   key, and the result or the failure with its retry state. Asking again
//   with identical inputs reuses the entry without a new job.
// - The profile key is the profile's JSON, ":" and a run counter that the
//   user's "re-compare" increments, so re-comparing runs again on purpose.
// - A new input cancels the running job as `superseded`, closing a tab as
//   `shutdown`, the user's cancel as `user`; entries of tabs that no longer
//   exist are dropped.
// - Until anything is computed, a tab's result is that of two empty texts.
//
// The owner is a small store (`subscribe`/`getSnapshot`) for
// `useSyncExternalStore`; the workspace drives it with `compare`.

export const MAIN_THREAD_MAX_CODE_UNITS = 200000;
export const TEXT_DIFF_TIMEOUT_MS = 120000;

export interface TextDiffInputs {
  readonly leftText: string;
  readonly rightText: string;
  readonly ignoreWhitespace: boolean;
  /** The applied profile, or null for plain mode. */
  readonly profile: ComparisonProfile | null;
  /** Incremented by the user's re-comparison with the applied profile. */
  readonly runCounter: number;
}

export type TextDiffStatus =
  | { readonly kind: 'idle' }
  | { readonly kind: 'running'; readonly jobId: string; readonly progress: WorkerProgress | null }
  | { readonly kind: 'done'; readonly result: TextDiffResult }
  | { readonly kind: 'failed'; readonly error: JobError }
  | { readonly kind: 'cancelled' };

export interface TextDiffEntry {
  readonly leftText: string;
  readonly rightText: string;
  readonly ignoreWhitespace: boolean;
  readonly profileKey: string | null;
  readonly status: TextDiffStatus;
  /** The last result shown (kept while a newer job runs). */
  readonly result: TextDiffResult;
  readonly retry: RetryState;
}

export function textDiffProfileKey(profile: ComparisonProfile | null, runCounter: number) {
  return profile === null ? null : `${JSON.stringify(profile)}:${runCounter}`;
}

/** True when a tab's first comparison may run on the main thread. */
export function runsOnMainThread(inputs: TextDiffInputs, firstResult: boolean): boolean {
  return (
    firstResult &&
    inputs.profile === null &&
    inputs.leftText.length + inputs.rightText.length <= MAIN_THREAD_MAX_CODE_UNITS
  );
}

const resultShape = z.object({
  lines: z.array(z.unknown()),
  stats: z.object({
    added: z.number(),
    removed: z.number(),
    modified: z.number(),
    unchanged: z.number(),
    total: z.number(),
  }),
  leftNoNewlineAtEof: z.boolean(),
  rightNoNewlineAtEof: z.boolean(),
});

/** Checks a worker's result before it is shown. */
export function readTextDiffResult(value: unknown): TextDiffResult {
  if (!resultShape.safeParse(value).success) throw new TypeError('text diff result is malformed');
  return value as TextDiffResult;
}

export type DispatchTextDiff = (
  options: WorkerJobOptions<TextDiffResult>,
) => WorkerJobHandle<TextDiffResult>;

export interface TextDiffOwnerOptions {
  readonly createWorker: () => WorkerLike;
  /** The dispatcher; tests stand in for it. */
  readonly dispatch?: DispatchTextDiff;
}

interface Tab {
  entry: TextDiffEntry;
  readonly tracker: RetryTracker;
  handle: WorkerJobHandle<TextDiffResult> | null;
  inputs: TextDiffInputs;
}

export class TextDiffOwner {
  private readonly tabs = new Map<string, Tab>();
  private readonly listeners = new Set<() => void>();
  private snapshot: ReadonlyMap<string, TextDiffEntry> = new Map();
  private readonly dispatch: DispatchTextDiff;

  constructor(private readonly options: TextDiffOwnerOptions) {
    this.dispatch = options.dispatch ?? dispatchWorkerJob;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): ReadonlyMap<string, TextDiffEntry> => this.snapshot;

  /** The result a tab shows: its last result, or that of two empty texts. */
  resultOf(tabId: string): TextDiffResult {
    return this.tabs.get(tabId)?.entry.result ?? EMPTY_TEXT_DIFF_RESULT;
  }

  /** Compares a tab's inputs, reusing its entry when they are unchanged. */
  compare(tabId: string, inputs: TextDiffInputs): TextDiffEntry {
    const profileKey = textDiffProfileKey(inputs.profile, inputs.runCounter);
    const existing = this.tabs.get(tabId);
    if (
      existing !== undefined &&
      existing.entry.leftText === inputs.leftText &&
      existing.entry.rightText === inputs.rightText &&
      existing.entry.ignoreWhitespace === inputs.ignoreWhitespace &&
      existing.entry.profileKey === profileKey
    ) {
      return existing.entry;
    }
    existing?.handle?.cancel('superseded');
    const tab: Tab = existing ?? {
      entry: {
        leftText: '',
        rightText: '',
        ignoreWhitespace: false,
        profileKey: null,
        status: { kind: 'idle' },
        result: EMPTY_TEXT_DIFF_RESULT,
        retry: new RetryTracker().getSnapshot(),
      },
      tracker: new RetryTracker(() => this.rerun(tabId)),
      handle: null,
      inputs,
    };
    tab.inputs = inputs;
    tab.handle = null;
    tab.tracker.reset();
    const firstResult = existing === undefined;
    tab.entry = {
      ...tab.entry,
      leftText: inputs.leftText,
      rightText: inputs.rightText,
      ignoreWhitespace: inputs.ignoreWhitespace,
      profileKey,
    };
    this.tabs.set(tabId, tab);
    if (runsOnMainThread(inputs, firstResult)) this.runHere(tab);
    else this.runInWorker(tabId, tab);
    this.publish();
    return tab.entry;
  }

  /** Offers the user's "再試行"; false when no retry is possible. */
  retry(tabId: string): boolean {
    return this.tabs.get(tabId)?.tracker.requestRetry() ?? false;
  }

  /** The user's cancel. */
  cancel(tabId: string): boolean {
    return this.tabs.get(tabId)?.handle?.cancel('user') ?? false;
  }

  closeTab(tabId: string): void {
    const tab = this.tabs.get(tabId);
    if (tab === undefined) return;
    tab.handle?.cancel('shutdown');
    this.tabs.delete(tabId);
    this.publish();
  }

  /** Drops the entries of tabs that no longer exist. */
  keepTabs(tabIds: Iterable<string>): void {
    const keep = new Set(tabIds);
    for (const tabId of [...this.tabs.keys()]) if (!keep.has(tabId)) this.closeTab(tabId);
  }

  private payload(inputs: TextDiffInputs): TextDiffPayload {
    const { leftText, rightText, ignoreWhitespace, profile } = inputs;
    return profile === null
      ? { leftText, rightText, ignoreWhitespace }
      : { leftText, rightText, ignoreWhitespace, profile };
  }

  private runHere(tab: Tab): void {
    try {
      const result = runTextDiff(this.payload(tab.inputs));
      tab.entry = { ...tab.entry, status: { kind: 'done', result }, result };
    } catch (error) {
      const jobError = toJobError(error, { kind: 'text-diff', code: 'TEXT_DIFF_FAILED' });
      if (jobError !== null)
        tab.entry = { ...tab.entry, status: { kind: 'failed', error: jobError } };
    }
  }

  private rerun(tabId: string): void {
    const tab = this.tabs.get(tabId);
    if (tab === undefined) return;
    this.runInWorker(tabId, tab);
    this.publish();
  }

  private runInWorker(tabId: string, tab: Tab): void {
    let handle: WorkerJobHandle<TextDiffResult>;
    const current = () => this.tabs.get(tabId) === tab && tab.handle === handle;
    try {
      handle = this.dispatch({
        kind: 'text-diff',
        createWorker: this.options.createWorker,
        payload: this.payload(tab.inputs),
        timeoutMs: TEXT_DIFF_TIMEOUT_MS,
        readResult: readTextDiffResult,
        onProgress: (progress) => {
          if (!current()) return;
          tab.entry = { ...tab.entry, status: { kind: 'running', jobId: handle.jobId, progress } };
          this.publish();
        },
      });
    } catch (error) {
      this.fail(tab, error, null);
      return;
    }
    tab.handle = handle;
    tab.tracker.beginJob(handle.jobId);
    tab.entry = {
      ...tab.entry,
      status: { kind: 'running', jobId: handle.jobId, progress: null },
      retry: tab.tracker.getSnapshot(),
    };
    handle.result.then(
      (result) => {
        if (!current()) return;
        tab.handle = null;
        tab.entry = { ...tab.entry, status: { kind: 'done', result }, result };
        this.publish();
      },
      (error: unknown) => {
        if (!current()) return;
        tab.handle = null;
        this.fail(tab, error, handle.jobId);
        this.publish();
      },
    );
  }

  private fail(tab: Tab, error: unknown, jobId: string | null): void {
    const jobError = toJobError(error, { kind: 'text-diff' });
    if (jobError === null) {
      tab.entry = { ...tab.entry, status: { kind: 'cancelled' } };
      return;
    }
    if (jobId === null) tab.tracker.markJobStartFailed(jobError.retryable);
    else tab.tracker.markFailed(jobId, jobError.retryable);
    tab.entry = {
      ...tab.entry,
      status: { kind: 'failed', error: jobError },
      retry: tab.tracker.getSnapshot(),
    };
  }

  private publish(): void {
    this.snapshot = new Map([...this.tabs].map(([id, tab]) => [id, tab.entry]));
    for (const listener of this.listeners) listener();
  }
}
