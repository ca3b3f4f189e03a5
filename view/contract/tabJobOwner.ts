import {
  dispatchWorkerJob,
  type WorkerJobHandle,
  type WorkerJobOptions,
  type WorkerLike,
} from './dispatchWorkerJob';
import type { JobError } from './job';
import { RetryTracker, type RetryState } from './retryTracker';
import { toJobError } from './toJobError';
import type { WorkerProgress } from './workerProtocol';

// One owner of an engine's comparisons for the window's tabs (main thread).
//
// Every engine that runs per tab (the text diff, the spreadsheet comparison,
// the image counter, …) is one configuration of this owner:
// - each tab keeps one cache entry: its request, and the result or the
//   failure with its retry state; asking again with an equal request reuses
//   the entry without a new job;
// - a new request cancels the running job as `superseded`, closing a tab as
//   `shutdown`, the user's cancel as `user`; entries of tabs that no longer
//   exist are dropped;
// - an engine may compute a first result right here on the main thread
//   (`runHere`); everything else goes to a fresh worker;
// - until anything is computed, a tab's result is the engine's `empty` one.
//
// The owner is a small store (`subscribe`/`getSnapshot`) for
// `useSyncExternalStore`.

/**
 * An engine as its layer writes it: everything but the worker, which `view/workers` makes
 * (the only place a worker's entry is named) and hands to it.
 */
export type TabJobEngineParts<Request, Result> = Omit<
  TabJobEngine<Request, Result>,
  'createWorker'
>;

/** An engine with the worker it is handed. */
export function withWorker<Request, Result>(
  parts: TabJobEngineParts<Request, Result>,
  createWorker: () => WorkerLike,
): TabJobEngine<Request, Result> {
  return { ...parts, createWorker };
}

export interface TabJobEngine<Request, Result> {
  /** The worker kind the job travels under ("text-diff", "excel-diff", …). */
  readonly kind: string;
  readonly createWorker: () => WorkerLike;
  /** Milliseconds; null for none; by default the kind's own time-out. */
  readonly timeoutMs?: number | null;
  /** What a tab shows before its first result. */
  readonly empty: Result;
  /** True when the two requests give the same result: the cache key. */
  readonly sameRequest: (a: Request, b: Request) => boolean;
  readonly payload: (request: Request) => unknown;
  /** Buffers moved to the worker with the payload. */
  readonly transfer?: (payload: unknown) => Transferable[];
  /** Checks a worker's result whole before it is shown; throws when it is malformed. */
  readonly readResult: (value: unknown) => Result;
  /**
   * A result computed at once on the main thread, or undefined to hand the
   * request to a worker. `firstResult` is true for a tab's first request.
   */
  readonly runHere?: (request: Request, firstResult: boolean) => Result | undefined;
  /** The code of a failure thrown by `runHere`. */
  readonly failedCode: string;
}

export type TabJobStatus<Result> =
  | { readonly kind: 'idle' }
  | { readonly kind: 'running'; readonly jobId: string; readonly progress: WorkerProgress | null }
  | { readonly kind: 'done'; readonly result: Result }
  | { readonly kind: 'failed'; readonly error: JobError }
  | { readonly kind: 'cancelled' };

export interface TabJobEntry<Request, Result> {
  readonly request: Request;
  readonly status: TabJobStatus<Result>;
  /** The last finished result (kept while a newer job runs), or the engine's empty one. */
  readonly result: Result;
  /** False until the tab's first result arrived. */
  readonly hasResult: boolean;
  readonly retry: RetryState;
}

export type DispatchJob = <Result>(options: WorkerJobOptions<Result>) => WorkerJobHandle<Result>;

interface Tab<Request, Result> {
  entry: TabJobEntry<Request, Result>;
  readonly tracker: RetryTracker;
  handle: WorkerJobHandle<Result> | null;
}

export class TabJobOwner<Request, Result> {
  private readonly tabs = new Map<string, Tab<Request, Result>>();
  private readonly listeners = new Set<() => void>();
  private snapshot: ReadonlyMap<string, TabJobEntry<Request, Result>> = new Map();
  private readonly dispatch: DispatchJob;

  constructor(
    readonly engine: TabJobEngine<Request, Result>,
    dispatch?: DispatchJob,
  ) {
    this.dispatch = dispatch ?? dispatchWorkerJob;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): ReadonlyMap<string, TabJobEntry<Request, Result>> => this.snapshot;

  entryOf(tabId: string): TabJobEntry<Request, Result> | undefined {
    return this.tabs.get(tabId)?.entry;
  }

  /** The result a tab shows: its last result, or the engine's empty one. */
  resultOf(tabId: string): Result {
    return this.tabs.get(tabId)?.entry.result ?? this.engine.empty;
  }

  /** Runs a tab's request, reusing its entry when the request is unchanged. */
  run(tabId: string, request: Request): TabJobEntry<Request, Result> {
    const existing = this.tabs.get(tabId);
    if (existing !== undefined && this.engine.sameRequest(existing.entry.request, request)) {
      return existing.entry;
    }
    existing?.handle?.cancel('superseded');
    const tab: Tab<Request, Result> = existing ?? {
      entry: {
        request,
        status: { kind: 'idle' },
        result: this.engine.empty,
        hasResult: false,
        retry: new RetryTracker().getSnapshot(),
      },
      tracker: new RetryTracker(() => this.rerun(tabId)),
      handle: null,
    };
    tab.handle = null;
    tab.tracker.reset();
    tab.entry = { ...tab.entry, request, retry: tab.tracker.getSnapshot() };
    this.tabs.set(tabId, tab);
    if (!this.runHere(tab, existing === undefined)) this.runInWorker(tabId, tab);
    this.publish();
    return tab.entry;
  }

  /** Offers the user's "再試行"; false when no retry is possible. */
  retry(tabId: string): boolean {
    return this.tabs.get(tabId)?.tracker.requestRetry() ?? false;
  }

  /** Runs the tab's request again from a fresh start, whatever its retry state. */
  restart(tabId: string): void {
    const entry = this.tabs.get(tabId)?.entry;
    if (entry === undefined) return;
    this.closeTab(tabId);
    this.run(tabId, entry.request);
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

  shutdown(): void {
    this.keepTabs([]);
  }

  private runHere(tab: Tab<Request, Result>, firstResult: boolean): boolean {
    const { runHere } = this.engine;
    if (runHere === undefined) return false;
    try {
      const result = runHere(tab.entry.request, firstResult);
      if (result === undefined) return false;
      tab.entry = { ...tab.entry, status: { kind: 'done', result }, result, hasResult: true };
    } catch (error) {
      const jobError = toJobError(error, { kind: this.engine.kind, code: this.engine.failedCode });
      if (jobError !== null) {
        tab.entry = { ...tab.entry, status: { kind: 'failed', error: jobError } };
      }
    }
    return true;
  }

  private rerun(tabId: string): void {
    const tab = this.tabs.get(tabId);
    if (tab === undefined) return;
    this.runInWorker(tabId, tab);
    this.publish();
  }

  private runInWorker(tabId: string, tab: Tab<Request, Result>): void {
    let handle: WorkerJobHandle<Result>;
    const current = () => this.tabs.get(tabId) === tab && tab.handle === handle;
    const { engine } = this;
    try {
      const payload = engine.payload(tab.entry.request);
      handle = this.dispatch<Result>({
        kind: engine.kind,
        createWorker: engine.createWorker,
        payload,
        ...(engine.transfer ? { transfer: engine.transfer(payload) } : {}),
        ...(engine.timeoutMs !== undefined ? { timeoutMs: engine.timeoutMs } : {}),
        readResult: engine.readResult,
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
        tab.entry = { ...tab.entry, status: { kind: 'done', result }, result, hasResult: true };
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

  private fail(tab: Tab<Request, Result>, error: unknown, jobId: string | null): void {
    const jobError = toJobError(error, { kind: this.engine.kind });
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

/** A per-tab store of the window that forgets the tabs that close. */
export interface TabStore {
  keepTabs(tabIds: readonly string[]): void;
  shutdown(): void;
}

/**
 * The window's owners, one per engine, made the first time a view asks for
 * its engine, so that a kind brings its engine with it and nothing else has
 * to list engines.
 */
export class TabJobOwners {
  private readonly owners = new Map<
    TabJobEngine<unknown, unknown>,
    TabJobOwner<unknown, unknown>
  >();

  private readonly stores = new Map<object, TabStore>();

  constructor(private readonly dispatch?: DispatchJob) {}

  /** The window's store made by `create`, made once; `create` is its key. */
  storeOf<S extends TabStore>(create: () => S): S {
    let store = this.stores.get(create);
    if (store === undefined) {
      store = create();
      this.stores.set(create, store);
    }
    return store as S;
  }

  ownerOf<Request, Result>(engine: TabJobEngine<Request, Result>): TabJobOwner<Request, Result> {
    const key = engine as TabJobEngine<unknown, unknown>;
    let owner = this.owners.get(key);
    if (owner === undefined) {
      owner = new TabJobOwner(key, this.dispatch);
      this.owners.set(key, owner);
    }
    return owner as TabJobOwner<Request, Result>;
  }

  keepTabs(tabIds: readonly string[]): void {
    for (const owner of this.owners.values()) owner.keepTabs(tabIds);
    for (const store of this.stores.values()) store.keepTabs(tabIds);
  }

  shutdown(): void {
    for (const owner of this.owners.values()) owner.shutdown();
    for (const store of this.stores.values()) store.shutdown();
  }
}
