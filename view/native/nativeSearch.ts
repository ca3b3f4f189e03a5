// The search of a native result: each step (next or previous occurrence) is a
// search job in the engine, since the view holds only the rows near the
// screen. The job is polled until it is final, can be cancelled, and is
// released as soon as its answer is read; a new step supersedes the last.

import type { SourceSearchState } from '../text/presentation/rowSource';
import type { Layout, SearchStatus } from './nativeCommands';

export const SEARCH_POLL_MS = 75;

export interface NativeSearchApi {
  start(args: {
    sessionId: string;
    query: string;
    layout: Layout;
    direction: 'next' | 'previous';
    fromIndex: number | null;
    caseSensitive: boolean;
  }): Promise<{ searchId: string }>;
  status(searchId: string): Promise<SearchStatus>;
  cancel(searchId: string): Promise<void>;
  release(searchId: string): Promise<void>;
}

export type NativeSearchState = SourceSearchState;

export interface SearchStep {
  readonly query: string;
  readonly caseSensitive: boolean;
  readonly direction: 'next' | 'previous';
  /** The position searched from; null for the top (next) or the bottom (previous). */
  readonly from: number | null;
}

export interface NativeSearchDeps {
  readonly api: NativeSearchApi;
  readonly sessionId: string;
  readonly layout: Layout;
  readonly wait: (ms: number) => Promise<void>;
}

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

export class NativeSearch {
  private state: NativeSearchState = { kind: 'idle' };
  private readonly listeners = new Set<() => void>();
  private generation = 0;
  private current: string | null = null;
  private closed = false;

  constructor(private readonly deps: NativeSearchDeps) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = (): NativeSearchState => this.state;

  /** Runs one step; the state tells its outcome. */
  async run(step: SearchStep): Promise<NativeSearchState> {
    this.stopCurrent();
    const generation = ++this.generation;
    const mine = () => generation === this.generation && !this.closed;
    this.set({ kind: 'searching', progress: 0 });
    let searchId: string;
    try {
      ({ searchId } = await this.deps.api.start({
        sessionId: this.deps.sessionId,
        query: step.query,
        layout: this.deps.layout,
        direction: step.direction,
        fromIndex: step.from,
        caseSensitive: step.caseSensitive,
      }));
    } catch (error) {
      if (mine()) this.set({ kind: 'failed', message: messageOf(error) });
      return this.state;
    }
    if (!mine()) {
      this.deps.api.release(searchId).catch(() => {});
      return this.state;
    }
    this.current = searchId;
    try {
      for (;;) {
        const status = await this.deps.api.status(searchId);
        if (!mine()) return this.state;
        if (status.phase === 'running') {
          this.set({ kind: 'searching', progress: status.progress });
          await this.deps.wait(SEARCH_POLL_MS);
          if (!mine()) return this.state;
          continue;
        }
        this.set(finalState(status));
        break;
      }
    } catch (error) {
      if (mine()) this.set({ kind: 'failed', message: messageOf(error) });
    }
    if (this.current === searchId) this.current = null;
    this.deps.api.release(searchId).catch(() => {});
    return this.state;
  }

  /** The user's cancel of a step under way. */
  cancel(): void {
    if (this.state.kind !== 'searching') return;
    const id = this.current;
    this.generation += 1;
    this.current = null;
    if (id !== null) {
      this.deps.api
        .cancel(id)
        .catch(() => {})
        .finally(() => this.deps.api.release(id).catch(() => {}));
    }
    this.set({ kind: 'cancelled' });
  }

  /** Back to no search (the bar closed or the query changed). */
  reset(): void {
    this.stopCurrent();
    this.generation += 1;
    this.set({ kind: 'idle' });
  }

  close(): void {
    this.reset();
    this.closed = true;
    this.listeners.clear();
  }

  private stopCurrent(): void {
    const id = this.current;
    this.current = null;
    if (id !== null) this.deps.api.release(id).catch(() => {});
  }

  private set(state: NativeSearchState): void {
    this.state = state;
    for (const listener of [...this.listeners]) listener();
  }
}

function finalState(status: SearchStatus): NativeSearchState {
  if (status.phase === 'failed') return { kind: 'failed', message: status.error ?? '' };
  if (status.phase === 'cancelled') return { kind: 'cancelled' };
  if (status.position === null || status.side === null) return { kind: 'notFound' };
  return { kind: 'found', position: status.position, side: status.side, wrapped: status.wrapped };
}

export {
  NO_MATCH_TEXT,
  occurrences,
  SEARCHING_TEXT,
  searchCounterText,
} from '../text/presentation/sourceSearchText';
