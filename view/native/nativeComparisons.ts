// The window's native comparisons, one per tab. A tab asking again with the
// same two sources keeps its comparison (and the engine's result); asking
// with other sources, closing the tab or closing the program gives the
// engine back the old job and result.

import { bridgeEngineApi, type NativeEngineApi } from './nativeApi';
import {
  monotoneClock,
  NativeComparisonClient,
  sameNativeRequest,
  type NativeClientDeps,
  type NativeComparisonRequest,
} from './nativeComparisonClient';

export class NativeComparisons {
  private readonly clients = new Map<string, NativeComparisonClient>();
  private readonly listeners = new Set<() => void>();
  private snapshot: ReadonlyMap<string, NativeComparisonClient> = new Map();
  private readonly deps: NativeClientDeps;

  constructor(deps: Partial<NativeClientDeps> & { readonly api?: NativeEngineApi } = {}) {
    let counter = 0;
    this.deps = {
      api: deps.api ?? bridgeEngineApi,
      now: deps.now ?? monotoneClock(),
      usedJobIds: deps.usedJobIds ?? new Set(),
      setInterval: deps.setInterval ?? ((run, ms) => setInterval(run, ms)),
      clearInterval:
        deps.clearInterval ?? ((h) => clearInterval(h as ReturnType<typeof setInterval>)),
      newId:
        deps.newId ??
        (() => {
          counter += 1;
          return `native-comparison-${Date.now().toString(36)}-${counter}`;
        }),
      onError: deps.onError ?? ((error) => console.warn('native comparison release failed', error)),
    };
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): ReadonlyMap<string, NativeComparisonClient> => this.snapshot;

  clientOf(tabId: string): NativeComparisonClient | undefined {
    return this.clients.get(tabId);
  }

  /** The tab's comparison of `request`, started when it is new. */
  run(tabId: string, request: NativeComparisonRequest): NativeComparisonClient {
    const existing = this.clients.get(tabId);
    if (existing !== undefined && sameNativeRequest(existing.request, request)) return existing;
    existing?.dispose();
    const client = new NativeComparisonClient(request, this.deps);
    this.clients.set(tabId, client);
    client.start();
    this.publish();
    return client;
  }

  /** Starts the tab's comparison over, with a fresh first attempt. */
  restart(tabId: string): void {
    const existing = this.clients.get(tabId);
    if (existing === undefined) return;
    this.drop(tabId);
    this.run(tabId, existing.request);
  }

  drop(tabId: string): void {
    const client = this.clients.get(tabId);
    if (client === undefined) return;
    client.dispose();
    this.clients.delete(tabId);
    this.publish();
  }

  /** Drops the comparisons of tabs that are gone or no longer hold a native pair. */
  keep(tabIds: Iterable<string>): void {
    const keep = new Set(tabIds);
    for (const tabId of [...this.clients.keys()]) if (!keep.has(tabId)) this.drop(tabId);
  }

  shutdown(): void {
    this.keep([]);
  }

  private publish(): void {
    this.snapshot = new Map(this.clients);
    for (const listener of [...this.listeners]) listener();
  }
}
