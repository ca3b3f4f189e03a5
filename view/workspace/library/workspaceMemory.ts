// What the workspace remembers beyond its autosave slot: recent comparisons,
// the named library, the other open tabs, and a share link the window was
// opened with. The stores decide; this wires them to the tabs, the notices
// and the protected-data notice, and keeps the drawer's state.

import {
  createOpenTabsKeeper,
  skippedDescription,
  TABS_NOT_KEPT_TITLE,
  UNSAVED_RESTORED_DESCRIPTION,
  UNSAVED_RESTORED_LINKED_DESCRIPTION,
  UNSAVED_RESTORED_TITLE,
  TABS_UNAVAILABLE_DESCRIPTION,
  TABS_UNAVAILABLE_TITLE,
  TABS_UNREADABLE_TITLE,
  tabsUnreadableDescription,
  workspaceFromStoredTab,
  type OpenTabsBackend,
} from '../autosave/openTabsStore';
import { isLoading, showsIntake } from '../intake/inputProblem';
import type { ComparisonWorkspace, Side, SourceMetadata } from '../model/comparisonWorkspace';
import { activeTab, findTab, MAX_TABS_MESSAGE } from '../model/sessionTabs';
import { unsavedSides } from '../model/sideEdits';
import type { SessionTabsOwner } from '../model/sessionTabsOwner';
import type { Notices } from '../notices';
import {
  NATIVE_NOT_REOPENED_TITLE,
  NATIVE_REOPENED_TITLE,
  reopenNativeFiles,
  type ReopenNativeSource,
} from './nativeTabRestore';
import type { ProtectedDataNotices, ProtectedStore } from '../protectedData';
import {
  metadataMismatches,
  mismatchQuestion,
  RECENT_FULL_DESCRIPTION,
  RECENT_NOT_FOUND,
  RECENT_OPENED,
  RECENT_OPENED_DESCRIPTION,
  RECENT_RECORD_FAILED,
  RECOVERY_DECLINED,
  recentInputOf,
  recordingKey,
  workspaceForRecent,
} from '../recents/recentComparisons';
import {
  createRecentStore,
  RECENT_CHANGED_EVENT,
  RECENT_KEY,
  type RecentLoad,
  type RecentStore,
} from '../recents/recentStore';
import {
  readShareAtStart,
  SHARE_ADDED,
  SHARE_EXPIRED,
  SHARE_EXPIRED_DESCRIPTION,
  SHARE_FULL_DESCRIPTION,
  SHARE_QUERY_OPENED,
  SHARE_QUERY_OPENED_DESCRIPTION,
  SHARE_REPLACED,
  workspaceForShare,
} from '../share/shareAtStart';
import {
  createLibraryStore,
  LIBRARY_CHANGED_EVENT,
  LIBRARY_KEY,
  workspaceForEntry,
  type LibraryEntry,
  type LibraryStore,
  type LibraryStorage,
} from './libraryStore';

export const RECENT_STORE: ProtectedStore = {
  id: 'recent-comparisons',
  wording: {
    subject: '最近使った比較',
    consequence: 'いま開いた比較は「最近使った比較」に記録されません。',
  },
};
export const LIBRARY_STORE: ProtectedStore = {
  id: 'session-library',
  wording: {
    subject: '保存した比較',
    consequence: '比較をライブラリに保存したり、保存済みの比較を削除したりできません。',
  },
};
export const OPEN_TABS_STORE: ProtectedStore = {
  id: 'open-tabs',
  wording: {
    subject: '前回開いていた比較タブ',
    consequence: 'いま開いているタブは、再起動すると作業中のタブしか戻りません。',
    remedy:
      '比較をクリアするか、サンプルを読み込むとタブの保存を再開します（保存済みのデータは置き換わります）。',
  },
};

export const LIBRARY_FULL_DESCRIPTION =
  '開いている比較を1件閉じてから、保存した比較を読み込んでください。';
/** Giving up on the stored tabs after this long keeps a slow database from holding the start. */
const RESTORE_TIMEOUT_MS = 3000;

export interface MemorySnapshot {
  readonly recents: RecentLoad;
  readonly library: readonly LibraryEntry[];
  readonly libraryBlocked: boolean;
  readonly drawerOpen: boolean;
  /** Bumped each time the drawer is asked to focus its save field. */
  readonly focusSave: number;
}

export interface WorkspaceMemoryDeps {
  readonly tabs: SessionTabsOwner;
  readonly notices: Notices;
  readonly confirm: (message: string) => Promise<boolean>;
  readonly protectedData: ProtectedDataNotices;
  readonly storage: (LibraryStorage & { removeItem?(key: string): void }) | null;
  readonly openTabs?: OpenTabsBackend | null;
  /** Drops the autosave slot's carried unknown fields. */
  readonly dropUnknownFields: () => void;
  readonly now?: () => number;
  /** Opens a restored tab's large text again; absent outside the program. */
  readonly reopenNativeSource?: ReopenNativeSource;
}

export interface WorkspaceMemory {
  readonly recents: RecentStore;
  readonly library: LibraryStore;
  subscribe(listener: () => void): () => void;
  getSnapshot(): MemorySnapshot;
  setUp(): () => void;
  /** The stored tabs, then a share link in the window's address. */
  start(address?: { href: string; replace(url: string): void }): Promise<void>;
  openDrawer(focusSave?: boolean): void;
  closeDrawer(): void;
  openRecent(id: string): void;
  deleteRecent(id: string): boolean;
  clearRecents(): boolean;
  /** A file picked for a side while its recent comparison waits; false refuses it. */
  checkRecovery(tabId: string, side: Side, actual: SourceMetadata): Promise<boolean>;
  /**
   * A file is about to be loaded into a tab whose recent comparison waits:
   * once both files are back, that record is the one updated.
   */
  noteRecovery(tabId: string, recentId: string): void;
  saveToLibrary(tabId: string, name: string): boolean;
  deleteEntry(id: string): boolean;
  loadEntry(id: string): boolean;
  liftOpenTabsBlock(): void;
  flush(): Promise<void>;
}

export function createWorkspaceMemory(deps: WorkspaceMemoryDeps): WorkspaceMemory {
  const { tabs, notices, storage } = deps;
  const now = deps.now ?? Date.now;
  const announce = (name: string) => () => {
    if (typeof window !== 'undefined') window.dispatchEvent(new Event(name));
  };
  const recents = createRecentStore({ storage, announce: announce(RECENT_CHANGED_EVENT) });
  const library = createLibraryStore(storage, { announce: announce(LIBRARY_CHANGED_EVENT) });
  const keeper = createOpenTabsKeeper({
    backend: deps.openTabs ?? null,
    onBlocked: (reason) => deps.protectedData.report(OPEN_TABS_STORE, reason),
    onUnavailable: () =>
      notices.warning(TABS_UNAVAILABLE_TITLE, {
        description: TABS_UNAVAILABLE_DESCRIPTION,
        persistent: true,
      }),
  });
  const listeners = new Set<() => void>();
  let drawerOpen = false;
  let focusSave = 0;
  let snapshot: MemorySnapshot;
  let lastRecorded: string | null = null;
  let lastFailure: string | null = null;
  /** Per tab, the record a completed recovery updates. */
  const recovering = new Map<string, string>();

  const reread = () => {
    const loaded = recents.load();
    if (loaded.status === 'corrupt') deps.protectedData.report(RECENT_STORE, 'unreadable');
    if (loaded.status === 'unsupported-version') deps.protectedData.report(RECENT_STORE, 'newer');
    const libraryBlocked = library.isBlocked();
    if (libraryBlocked && storage) deps.protectedData.report(LIBRARY_STORE, 'unreadable');
    snapshot = { recents: loaded, library: library.list(), libraryBlocked, drawerOpen, focusSave };
    for (const listener of [...listeners]) listener();
  };
  snapshot = { recents: recents.load(), library: [], libraryBlocked: false, drawerOpen, focusSave };

  const record = (tabId: string, workspace: ComparisonWorkspace) => {
    const input = recentInputOf(workspace);
    if (!input) return;
    // Kept even when the user accepted a different file, so that the entry keeps its id.
    const replaceId = recovering.get(tabId);
    recovering.delete(tabId);
    const key = recordingKey(tabId, input);
    if (replaceId === undefined && key === lastRecorded) return;
    lastRecorded = key;
    const result = recents.record(
      input,
      replaceId ? { now: new Date(now()), replaceId } : { now: new Date(now()) },
    );
    // A window without storage keeps no recent comparisons, and the autosave already says so.
    if (!result.ok && storage !== null && result.message !== lastFailure) {
      lastFailure = result.message;
      notices.error(RECENT_RECORD_FAILED, { description: result.message });
    }
  };

  const onTabs = () => {
    const state = tabs.getState();
    keeper.observe(state);
    const { id, workspace } = activeTab(state);
    if (showsIntake(workspace) || isLoading(workspace) || workspace.inputStage !== 'results')
      return;
    record(id, workspace);
  };

  const openAs = (workspace: ComparisonWorkspace, fullDescription: string) => {
    const outcome = tabs.openWorkspace(workspace, tabs.getState().activeTabId);
    if (outcome === 'full') notices.warning(MAX_TABS_MESSAGE, { description: fullDescription });
    return outcome;
  };

  const restoreOpenTabs = async () => {
    const before = tabs.getState();
    const timeout = new Promise<null>((resolve) =>
      setTimeout(() => resolve(null), RESTORE_TIMEOUT_MS),
    );
    const reading = await Promise.race([keeper.load(), timeout]);
    if (!reading || reading.kind !== 'ready') return;
    // The user began working meanwhile: their tab wins over the stored ones.
    if (tabs.getState() !== before || before.tabs.length !== 1) return;
    const { record: stored } = reading;
    // The stored tabs are the one record of the window, each with its own texts: the slot,
    // written at other moments, never stands in for one of them.
    const native = await reopenNativeFiles(
      stored.tabs.map(workspaceFromStoredTab),
      deps.reopenNativeSource,
    );
    if (tabs.getState() !== before) return;
    tabs.restoreTabs(native.workspaces, stored.activeIndex);
    if (native.reopened.length > 0) {
      notices.success(NATIVE_REOPENED_TITLE, { description: native.reopened.join('、') });
    }
    if (native.failures.length > 0) {
      notices.error(NATIVE_NOT_REOPENED_TITLE, {
        description: native.failures.join('\n'),
        persistent: true,
      });
    }
    if (stored.unreadableTabs) {
      notices.warning(TABS_UNREADABLE_TITLE, {
        description: tabsUnreadableDescription(stored.unreadableTabs),
        persistent: true,
      });
    }
    if (stored.skipped.length > 0) {
      notices.warning(TABS_NOT_KEPT_TITLE, { description: skippedDescription(stored.skipped) });
    }
    const unsaved = native.workspaces.flatMap((w) =>
      unsavedSides(w).map((side) => (side === 'left' ? w.leftFile : w.rightFile)),
    );
    if (unsaved.length > 0) {
      notices.info(UNSAVED_RESTORED_TITLE, {
        description: unsaved.every((f) => f.savedFile)
          ? UNSAVED_RESTORED_LINKED_DESCRIPTION
          : UNSAVED_RESTORED_DESCRIPTION,
        persistent: true,
      });
    }
  };

  const openShareLink = (address: { href: string; replace(url: string): void }) => {
    const found = readShareAtStart({ href: address.href }, now());
    if (found.kind === 'none') return;
    if (found.kind === 'expired') {
      notices.error(SHARE_EXPIRED, { description: SHARE_EXPIRED_DESCRIPTION });
      address.replace(found.cleanedUrl);
      return;
    }
    const first = tabs.getState().tabs[0]!.id;
    const outcome = tabs.openWorkspace(workspaceForShare(found.payload), first);
    if (outcome === 'full') {
      notices.warning(MAX_TABS_MESSAGE, { description: SHARE_FULL_DESCRIPTION });
      return;
    }
    deps.dropUnknownFields();
    if (found.form === 'query') {
      notices.warning(SHARE_QUERY_OPENED, { description: SHARE_QUERY_OPENED_DESCRIPTION });
    } else {
      notices.success(outcome === 'added' ? SHARE_ADDED : SHARE_REPLACED);
    }
    if (found.cleanedUrl !== null) address.replace(found.cleanedUrl);
  };

  const memory: WorkspaceMemory = {
    recents,
    library,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getSnapshot: () => snapshot,
    setUp() {
      reread();
      const unsubscribe = tabs.subscribe(onTabs);
      const onStorage = (event: StorageEvent) => {
        if (event.key === null || event.key === RECENT_KEY || event.key === LIBRARY_KEY) reread();
      };
      const onFlush = () => void keeper.flush();
      if (typeof window !== 'undefined') {
        window.addEventListener(RECENT_CHANGED_EVENT, reread);
        window.addEventListener(LIBRARY_CHANGED_EVENT, reread);
        window.addEventListener('storage', onStorage);
        window.addEventListener('pagehide', onFlush);
      }
      return () => {
        unsubscribe();
        keeper.dispose();
        if (typeof window !== 'undefined') {
          window.removeEventListener(RECENT_CHANGED_EVENT, reread);
          window.removeEventListener(LIBRARY_CHANGED_EVENT, reread);
          window.removeEventListener('storage', onStorage);
          window.removeEventListener('pagehide', onFlush);
        }
      };
    },
    async start(address) {
      await restoreOpenTabs();
      if (address) openShareLink(address);
      keeper.observe(tabs.getState());
    },
    openDrawer(focus = false) {
      drawerOpen = true;
      if (focus) focusSave += 1;
      reread();
    },
    closeDrawer() {
      drawerOpen = false;
      reread();
    },
    openRecent(id) {
      const found = recents.load().records.find((r) => r.id === id);
      if (!found) {
        notices.warning(RECENT_NOT_FOUND);
        return;
      }
      if (openAs(workspaceForRecent(found), RECENT_FULL_DESCRIPTION) === 'full') return;
      const {
        left,
        right,
        mainTab,
        showInlineDiff,
        ignoreWhitespace,
        showWhitespace,
        structuredDiff,
        unifiedView,
      } = found;
      recents.record(
        {
          left,
          right,
          mainTab,
          showInlineDiff,
          ignoreWhitespace,
          showWhitespace,
          structuredDiff,
          unifiedView,
        },
        { now: new Date(now()), replaceId: found.id },
      );
      notices.info(RECENT_OPENED, { description: RECENT_OPENED_DESCRIPTION });
      memory.closeDrawer();
    },
    deleteRecent(id) {
      const result = recents.delete(id);
      if (result.ok) notices.success('最近使った比較から削除しました');
      else notices.error(result.message);
      return result.ok;
    },
    clearRecents() {
      const result = recents.clear();
      if (result.ok) notices.success('最近使った比較をすべて削除しました');
      else notices.error(result.message);
      return result.ok;
    },
    async checkRecovery(tabId, side, actual) {
      const recovery = findTab(tabs.getState(), tabId)?.workspace.pendingRecovery;
      if (!recovery) return true;
      const mismatches = metadataMismatches(recovery[side].expected, actual);
      if (mismatches.length === 0) return true;
      const accepted = await deps.confirm(mismatchQuestion(side, actual.name, mismatches));
      if (!accepted) notices.info(RECOVERY_DECLINED);
      return accepted;
    },
    noteRecovery(tabId, recentId) {
      recovering.set(tabId, recentId);
    },
    saveToLibrary(tabId, name) {
      const workspace = findTab(tabs.getState(), tabId)?.workspace;
      if (!workspace) return false;
      const result = library.save(workspace, name, now());
      if (result.ok) notices.success(`保存しました: ${result.entry.name}`);
      else notices.error(result.message);
      return result.ok;
    },
    deleteEntry(id) {
      const result = library.delete(id);
      if (result.ok) notices.success(`削除しました: ${result.entry.name}`);
      else notices.error(result.message);
      return result.ok;
    },
    loadEntry(id) {
      const entry = library.list().find((e) => e.id === id);
      if (!entry) return false;
      if (openAs(workspaceForEntry(entry), LIBRARY_FULL_DESCRIPTION) === 'full') return false;
      memory.closeDrawer();
      notices.success(`${entry.name} を読み込みました`);
      return true;
    },
    liftOpenTabsBlock: () => keeper.liftBlock(),
    flush: () => keeper.flush(),
  };
  return memory;
}
