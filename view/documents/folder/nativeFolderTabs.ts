// The folder mode of each tab over the native engine: the two chosen folders,
// the session that compares them (its latest state, kept current by the
// engine's events) and where the user is in the list. The engine holds the
// rows; this store holds identifiers and counts only. Kept outside the view
// so a tab's folders, result and selection survive a switch to another mode.

import type { TabStore } from '../../contract';
import { classifyFailureMessage } from '../../contract/classifyFailure';
import type { RetryView } from '../../contract/failureDisplay';
import type { JobError } from '../../contract/job';
import type {
  NativeCommandArgs,
  NativeCommandName,
  NativeCommandResult,
} from '../../native/nativeCommands';
import {
  FOLDER_STATUS_EVENT,
  folderSessionStatusSchema,
  type ChosenFolder,
  type FolderSessionStatus,
} from '../../native/folderSchemas';
import type { FolderFilter } from './folderPresentation';

export type FolderSideName = 'left' | 'right';

/** Starts in a row that may fail before "再試行" is no longer offered. */
export const FOLDER_MAX_ATTEMPTS = 3;

/** A failed run or a refused start, in the record the shared failure display draws. */
export interface FolderFailure {
  readonly error: JobError;
  readonly retry: RetryView;
}

/** What the store needs of the native core; the bridge in the window, a fake in tests. */
export interface FolderEngine {
  invoke<K extends NativeCommandName>(
    command: K,
    args: NativeCommandArgs[K],
  ): Promise<NativeCommandResult<K>>;
  listen(event: string, listener: (payload: unknown) => void): () => void;
}

export interface FolderTabState {
  readonly left: ChosenFolder | null;
  readonly right: ChosenFolder | null;
  readonly picking: { readonly left: boolean; readonly right: boolean };
  readonly followLinks: boolean;
  /** The session's latest state; null before the first start or after a cancel. */
  readonly session: FolderSessionStatus | null;
  /** Why the last start was refused or the last run failed; null once one completes. */
  readonly failure: FolderFailure | null;
  /** Which start in a row this run is: the first, or a retry after failures. */
  readonly attempt: number;
  readonly selected: string | null;
  readonly filter: FolderFilter | 'changed';
  readonly search: string;
  readonly skipsOpen: boolean;
  readonly listTop: number;
}

export const EMPTY_FOLDER_TAB: FolderTabState = {
  left: null,
  right: null,
  picking: { left: false, right: false },
  followLinks: false,
  session: null,
  failure: null,
  attempt: 1,
  selected: null,
  filter: 'all',
  search: '',
  skipsOpen: false,
  listTop: 0,
};

const message = (error: unknown) =>
  error instanceof Error && error.message ? error.message : String(error);

/** What the engine answers for a path that no longer exists. */
export const FOLDER_NOT_FOUND = 'フォルダが見つかりません';

export function restoreFailure(path: string, error: unknown): string {
  const reason = message(error);
  return reason === FOLDER_NOT_FOUND
    ? `フォルダが見つからないため復元できませんでした: ${path}`
    : `フォルダを復元できませんでした: ${path}（${reason}）`;
}

export const isRunning = (s: FolderSessionStatus | null) =>
  s !== null && (s.phase === 'walking' || s.phase === 'comparing');

/**
 * The failure of a start or a run. Reading both trees again is worth a retry
 * whatever the cause (a folder given back its permission, a disk mounted
 * again), so retrying is bounded by the attempts in a row only; the category
 * still says what kind of failure it was.
 */
export function folderFailure(
  text: string,
  stage: JobError['pipelineStage'],
  attempt: number,
  occurredAt: string,
  details: Record<string, string> = {},
): FolderFailure {
  const message = text.trim() || 'フォルダ比較で不明なエラーが発生しました';
  return {
    error: {
      code: stage === null ? 'FOLDER_START_REFUSED' : 'FOLDER_COMPARISON_FAILED',
      category: classifyFailureMessage(message).category,
      message,
      pipelineStage: stage,
      retryable: true,
      occurredAt,
      details,
    },
    retry: { attempt, maxAttempts: FOLDER_MAX_ATTEMPTS, canRetry: attempt < FOLDER_MAX_ATTEMPTS },
  };
}

/** The newer of two states of one session: a later run, or further along in the same. */
function newer(a: FolderSessionStatus, b: FolderSessionStatus): FolderSessionStatus {
  if (a.sessionId !== b.sessionId) return b;
  if (b.generation !== a.generation) return b.generation > a.generation ? b : a;
  const rank = (s: FolderSessionStatus) =>
    s.phase === 'walking' ? 0 : s.phase === 'comparing' ? 1 : 2;
  if (rank(b) !== rank(a)) return rank(b) > rank(a) ? b : a;
  return b;
}

const EARLY_EVENTS_KEPT = 16;

export class NativeFolderTabs implements TabStore {
  private readonly tabs = new Map<string, FolderTabState>();
  private readonly listeners = new Set<() => void>();
  private snapshot: ReadonlyMap<string, FolderTabState> = new Map();
  private unlisten: (() => void) | null = null;
  /** Tabs whose kept folders were opened once: a failure is told once, not on every visit. */
  private readonly restored = new Set<string>();
  /**
   * Events of sessions no tab holds yet: a short run can end before the
   * start's answer names its session, and its last event must not be lost.
   */
  private readonly early = new Map<string, FolderSessionStatus>();

  constructor(
    private readonly engine: FolderEngine,
    private readonly now: () => string = () => new Date().toISOString(),
  ) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    this.unlisten ??= this.engine.listen(FOLDER_STATUS_EVENT, (payload) => this.onStatus(payload));
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): ReadonlyMap<string, FolderTabState> => this.snapshot;

  stateOf(tabId: string): FolderTabState {
    return this.tabs.get(tabId) ?? EMPTY_FOLDER_TAB;
  }

  update(tabId: string, change: (state: FolderTabState) => FolderTabState): void {
    const before = this.stateOf(tabId);
    const after = change(before);
    if (after === before) return;
    this.tabs.set(tabId, after);
    this.publish();
  }

  /** Shows the host's folder chooser for a side; resolves with an error message, or null. */
  async pick(tabId: string, side: FolderSideName): Promise<string | null> {
    this.update(tabId, (s) => ({ ...s, picking: { ...s.picking, [side]: true } }));
    try {
      const chosen = await this.engine.invoke('native_pick_folder', { side });
      this.update(tabId, (s) => ({ ...s, picking: { ...s.picking, [side]: false } }));
      if (chosen !== null) this.choose(tabId, side, chosen);
      return null;
    } catch (error) {
      this.update(tabId, (s) => ({ ...s, picking: { ...s.picking, [side]: false } }));
      return message(error);
    }
  }

  /** A side's folder, from the chooser, the command line or a restored tab. */
  choose(tabId: string, side: FolderSideName, folder: ChosenFolder): void {
    this.forget(tabId);
    this.update(tabId, (s) => ({ ...s, [side]: folder, session: null, selected: null }));
  }

  /**
   * A restored tab's folders, opened again by path and compared. A side that
   * cannot be opened is said plainly (one message per side); the other side
   * stays chosen so that only the missing one has to be picked again.
   */
  async restore(
    tabId: string,
    kept: {
      readonly left: string;
      readonly right: string;
      readonly leftName: string;
      readonly rightName: string;
      readonly followLinks: boolean;
    },
  ): Promise<readonly string[]> {
    if (this.restored.has(tabId)) return [];
    this.restored.add(tabId);
    const [left, right] = await Promise.allSettled([
      this.engine.invoke('native_open_folder', { path: kept.left, label: kept.leftName }),
      this.engine.invoke('native_open_folder', { path: kept.right, label: kept.rightName }),
    ]);
    const state = this.stateOf(tabId);
    if (state.left !== null || state.right !== null) return []; // chosen meanwhile
    const opened = (side: PromiseSettledResult<ChosenFolder>) =>
      side.status === 'fulfilled' ? side.value : null;
    this.update(tabId, (s) => ({
      ...s,
      left: opened(left),
      right: opened(right),
      followLinks: kept.followLinks,
    }));
    const failures = [
      [left, kept.left],
      [right, kept.right],
    ].flatMap(([side, path]) =>
      (side as PromiseSettledResult<ChosenFolder>).status === 'rejected'
        ? [restoreFailure(path as string, (side as PromiseRejectedResult).reason)]
        : [],
    );
    if (failures.length === 0) await this.start(tabId);
    return failures;
  }

  setFollowLinks(tabId: string, followLinks: boolean): void {
    this.forget(tabId);
    this.update(tabId, (s) => ({ ...s, followLinks, session: null }));
  }

  /**
   * "比較開始" and "再比較": the same session reads both trees again; new
   * folders make a new one. `onlyChanged` decides again only the rows the
   * watcher marked (the engine walks again when a name came or went).
   */
  async start(tabId: string, onlyChanged = false): Promise<void> {
    const state = this.stateOf(tabId);
    const { left, right, session } = state;
    if (!left || !right || isRunning(session)) return;
    // Once the retries are spent, a start from the main button begins a new row.
    const attempt = state.failure?.retry.canRetry ? state.failure.retry.attempt + 1 : 1;
    this.update(tabId, (s) => ({ ...s, failure: null, attempt, filter: 'all', selected: null }));
    try {
      const status =
        session !== null
          ? await this.engine.invoke('native_recompare_folder', {
              sessionId: session.sessionId,
              onlyChanged,
            })
          : await this.engine.invoke('native_start_folder_comparison', {
              leftFolderId: left.folderId,
              rightFolderId: right.folderId,
              followLinks: state.followLinks,
            });
      this.setStatus(tabId, status);
    } catch (error) {
      if (session !== null) {
        // The session expired (pushed out by newer ones): start a fresh one.
        this.update(tabId, (s) => ({ ...s, session: null }));
        if (this.stateOf(tabId).session === null && left && right) return this.start(tabId);
      }
      this.update(tabId, (s) => ({
        ...s,
        failure: folderFailure(message(error), null, s.attempt, this.now()),
      }));
    }
  }

  /** Stops a running comparison; its session is released. */
  cancel(tabId: string): void {
    this.forget(tabId);
    this.update(tabId, (s) => ({ ...s, session: null }));
  }

  keepTabs(tabIds: readonly string[]): void {
    const keep = new Set(tabIds);
    let changed = false;
    for (const tabId of [...this.tabs.keys()]) {
      if (keep.has(tabId)) continue;
      this.forget(tabId);
      this.tabs.delete(tabId);
      this.restored.delete(tabId);
      changed = true;
    }
    if (changed) this.publish();
  }

  shutdown(): void {
    this.keepTabs([]);
    this.unlisten?.();
    this.unlisten = null;
  }

  private forget(tabId: string): void {
    const session = this.stateOf(tabId).session;
    if (session === null) return;
    const sessionId = session.sessionId;
    if (isRunning(session)) {
      void this.engine.invoke('native_cancel_folder_comparison', { sessionId }).catch(() => null);
    }
    void this.engine.invoke('native_release_folder_session', { sessionId }).catch(() => null);
  }

  private setStatus(tabId: string, answered: FolderSessionStatus): void {
    const early = this.early.get(answered.sessionId);
    this.early.delete(answered.sessionId);
    const status = early === undefined ? answered : newer(answered, early);
    this.update(tabId, (s) => {
      const before =
        s.session !== null && s.session.sessionId === status.sessionId ? s.session : null;
      const next = before === null ? status : newer(before, status);
      if (next === before) return s;
      return { ...s, session: next, ...this.outcome(s, before, next) };
    });
  }

  /** What a run's end says of the failures in a row: a completed run clears them. */
  private outcome(
    s: FolderTabState,
    before: FolderSessionStatus | null,
    next: FolderSessionStatus,
  ): Partial<FolderTabState> {
    if (next.phase === 'completed') return { failure: null, attempt: 1 };
    if (next.phase !== 'failed' || before?.phase === 'failed') return {};
    // The stage is the last one seen running: reading the trees, or comparing the pairs.
    const stage = before?.phase === 'comparing' ? 'compare' : 'decode';
    return {
      failure: folderFailure(next.error ?? '', stage, s.attempt, this.now(), {
        sessionId: next.sessionId,
      }),
    };
  }

  private onStatus(payload: unknown): void {
    const parsed = folderSessionStatusSchema.safeParse(payload);
    if (!parsed.success) return;
    const status = parsed.data;
    let held = false;
    for (const [tabId, state] of this.tabs) {
      if (state.session?.sessionId !== status.sessionId) continue;
      held = true;
      this.setStatus(tabId, status);
    }
    if (held) return;
    const before = this.early.get(status.sessionId);
    this.early.delete(status.sessionId);
    this.early.set(status.sessionId, before === undefined ? status : newer(before, status));
    // Only the latest few are kept: a session nobody claims is another window's or released.
    for (const old of this.early.keys()) {
      if (this.early.size <= EARLY_EVENTS_KEPT) break;
      this.early.delete(old);
    }
  }

  private publish(): void {
    this.snapshot = new Map(this.tabs);
    for (const listener of this.listeners) listener();
  }
}
