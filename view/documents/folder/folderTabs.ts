// The folder mode of each tab: its two read sides, the comparison it asked
// for, and where the user is in the result. Kept outside the view so that a
// tab's folders, result and selection survive a switch to another mode.

import type { TabStore } from '../../contract';
import type { FolderFilter } from './folderPresentation';
import { readFolderSide, type PickedFile, type SourceReader } from './readFolderSide';
import type { FolderSide, FolderSkip } from './folderTypes';

export type FolderSideName = 'left' | 'right';

export interface FolderTabState {
  readonly left: FolderSide | null;
  readonly right: FolderSide | null;
  readonly reading: { readonly left: boolean; readonly right: boolean };
  /** Incremented by "比較開始" and "再比較"; 0 before the first start or after a cancel. */
  readonly run: number;
  readonly selected: string | null;
  readonly filter: FolderFilter;
  readonly search: string;
  readonly skipsOpen: boolean;
  /** Where the file list was scrolled to, so that coming back finds it there. */
  readonly listTop: number;
}

export const EMPTY_FOLDER_TAB: FolderTabState = {
  left: null,
  right: null,
  reading: { left: false, right: false },
  run: 0,
  selected: null,
  filter: 'all',
  search: '',
  skipsOpen: false,
  listTop: 0,
};

export type ReadOutcome =
  | { readonly kind: 'read'; readonly side: FolderSide }
  | { readonly kind: 'failed'; readonly message: string }
  | { readonly kind: 'stale' };

export const READ_FAILED_TITLE = 'フォルダを読み込めませんでした';
export const READ_FAILED_FALLBACK = 'ファイルの読み込み中に不明なエラーが発生しました。';

export class FolderTabs implements TabStore {
  private readonly tabs = new Map<string, FolderTabState>();
  private readonly reads = new Map<string, AbortController>();
  private readonly listeners = new Set<() => void>();
  private snapshot: ReadonlyMap<string, FolderTabState> = new Map();

  constructor(private readonly readSource: SourceReader) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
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

  /**
   * Reads a side's picked files. A newer read of the same side supersedes this
   * one (its outcome is "stale"); the side keeps its previous folder when the
   * read fails as a whole.
   */
  async readSide(
    tabId: string,
    side: FolderSideName,
    files: readonly PickedFile[],
    /** Files left out before reading (a command line's folder, listed by the program). */
    skippedBefore: readonly FolderSkip[] = [],
  ): Promise<ReadOutcome> {
    const key = `${tabId}\u0000${side}`;
    this.reads.get(key)?.abort('superseded');
    const controller = new AbortController();
    this.reads.set(key, controller);
    this.update(tabId, (s) => ({ ...s, reading: { ...s.reading, [side]: true } }));
    try {
      const readOnly = await readFolderSide(files, controller.signal, this.readSource);
      const read =
        skippedBefore.length === 0
          ? readOnly
          : { ...readOnly, skips: [...skippedBefore, ...readOnly.skips] };
      if (controller.signal.aborted || !this.tabs.has(tabId)) return { kind: 'stale' };
      this.update(tabId, (s) => ({
        ...s,
        [side]: read,
        reading: { ...s.reading, [side]: false },
        selected: null,
      }));
      return { kind: 'read', side: read };
    } catch (error) {
      if (controller.signal.aborted) return { kind: 'stale' };
      this.update(tabId, (s) => ({ ...s, reading: { ...s.reading, [side]: false } }));
      const message =
        error instanceof Error && error.message ? error.message : READ_FAILED_FALLBACK;
      return { kind: 'failed', message };
    } finally {
      if (this.reads.get(key) === controller) this.reads.delete(key);
    }
  }

  keepTabs(tabIds: readonly string[]): void {
    const keep = new Set(tabIds);
    let changed = false;
    for (const tabId of [...this.tabs.keys()]) {
      if (keep.has(tabId)) continue;
      this.tabs.delete(tabId);
      changed = true;
    }
    for (const [key, read] of [...this.reads]) {
      if (!keep.has(key.split('\u0000')[0]!)) {
        read.abort('shutdown');
        this.reads.delete(key);
      }
    }
    if (changed) this.publish();
  }

  shutdown(): void {
    this.keepTabs([]);
  }

  private publish(): void {
    this.snapshot = new Map(this.tabs);
    for (const listener of this.listeners) listener();
  }
}
