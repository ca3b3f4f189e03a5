// The workspace of one window: its tabs, the autosave slot, the resource
// tracker and the per-tab results stores, and the actions the intake and
// the results call on a tab. Pure models do the deciding; this wires them
// to notices, storage and the native core.

import { onBeforeWindowClose } from '../native/beforeWindowClose';
import {
  createSessionAutosave,
  type SessionAutosave,
  type SlotStorage,
} from './autosave/sessionAutosave';
import type { DurabilityCheck } from './autosave/storageCheck';
import {
  createProtectedDataNotices,
  SESSION_STORE,
  type ProtectedDataNotices,
} from './protectedData';
import { decodeBytes } from '../text/encodingDetection';
import { ENCODING_LABELS } from './intake/encodingTexts';
import { decodeTextBytes, NOT_TEXT_MESSAGE } from './intake/fileReading';
import {
  applyRedecodedText,
  changeInputText,
  clearSide,
  handleFileLoad,
  inputFileOf,
  loadFilePair,
  loadSample,
  setSideLoading,
  startComparison,
  swapFiles,
  undoInput,
  type LoadedFile,
} from './intake/inputActions';
import { clearComparison, CLEARED_TITLE, restoreCleared } from './model/clearComparison';
import {
  EMPTY_INPUT,
  sideFile,
  type AppliedProfile,
  type ComparisonWorkspace,
  type InputFile,
  type MainTab,
  type Side,
  type TextEncoding,
} from './model/comparisonWorkspace';
import { createResourceTracker, type ResourceTracker } from './model/resourceTracker';
import { createResultsStoreRegistry, type ResultsStore } from './model/resultsStore';
import {
  activeTab,
  findTab,
  MAX_TABS_MESSAGE,
  type OpenWorkspaceOutcome,
} from './model/sessionTabs';
import { createSessionTabsOwner, type SessionTabsOwner } from './model/sessionTabsOwner';
import type { DrawTabId } from './model/tabIds';
import { goBack, setMode } from './model/workspaceModes';
import {
  applyProfile,
  setWorkspaceField,
  type FieldUpdate,
  type WorkspaceField,
} from './model/workspaceFields';
import { TabJobOwners } from '../contract/tabJobOwner';
import type { OpenTabsBackend } from './autosave/openTabsStore';
import { createWorkspaceMemory, type WorkspaceMemory } from './library/workspaceMemory';
import type { ReopenNativeSource } from './library/nativeTabRestore';
import type { Notices } from './notices';

export const AUTOSAVE_FAILED_TITLE = 'セッションを自動保存できませんでした';
export const AUTOSAVE_FAILED_DESCRIPTION =
  'ブラウザの保存容量を超過したか、プライベートブラウジングなどでストレージが無効です。リロードすると比較内容は復元されません。';
export const ENCODING_CHANGE_FAILED = 'エンコーディングを変更できませんでした';

export type FocusRequest =
  | { readonly kind: 'panel'; readonly tabId: string }
  | { readonly kind: 'back' }
  | { readonly kind: 'first-text-area'; readonly tabId: string }
  | { readonly kind: 'slot'; readonly tabId: string; readonly side: 'left' | 'right' };

/** A slot's read in progress, so that clearing can stop it. */
export interface CancellableRead {
  cancel(reason: 'user' | 'superseded' | 'shutdown'): void;
}

export interface WorkspaceControllerDeps {
  readonly storage: SlotStorage | null;
  readonly notices: Notices;
  readonly confirm: (message: string) => Promise<boolean>;
  readonly revokeUrl: (url: string) => void;
  readonly releaseNativeSource: (sourceId: string) => Promise<unknown>;
  /** The engines' per-tab jobs of the window; by default owners that start real workers. */
  readonly jobs?: TabJobOwners;
  readonly draw?: DrawTabId;
  /** Confirms after each autosave that the storage keeps what it accepted. */
  readonly checkDurable?: DurabilityCheck;
  /** Where the library and recent comparisons are kept; by default `storage`. */
  readonly memoryStorage?: (SlotStorage & { flush?(): Promise<void> }) | null;
  /** Where the other open tabs are kept; none keeps only the active one. */
  readonly openTabs?: OpenTabsBackend | null;
  /** Opens a restored tab's large text again; absent outside the program. */
  readonly reopenNativeSource?: ReopenNativeSource;
}

export interface WorkspaceController {
  readonly tabs: SessionTabsOwner;
  readonly autosave: SessionAutosave;
  readonly tracker: ResourceTracker;
  readonly confirm: (message: string) => Promise<boolean>;
  readonly notices: Notices;
  readonly jobs: TabJobOwners;
  /** Where every store that protects data it cannot read says so, once per window. */
  readonly protectedData: ProtectedDataNotices;
  /** Recent comparisons, the library, the other open tabs and share links. */
  readonly memory: WorkspaceMemory;
  setUp(): void;
  tearDown(): void;
  resultsFor(tabId: string): ResultsStore;
  onFocusRequest(listener: (request: FocusRequest) => void): () => void;
  registerRead(tabId: string, side: Side, read: CancellableRead): () => void;

  newTab(): string | undefined;
  activateTab(id: string): void;
  closeTab(id: string): void;

  workspaceOf(tabId: string): ComparisonWorkspace | undefined;
  setField<K extends WorkspaceField>(tabId: string, field: K, value: FieldUpdate<K>): void;
  setLoading(tabId: string, side: Side, loading: boolean): void;
  fileLoaded(tabId: string, side: Side, loaded: LoadedFile): boolean;
  filePairLoaded(
    tabId: string,
    pair: readonly [LoadedFile, LoadedFile],
    inputsAtStart: readonly [InputFile, InputFile],
  ): boolean;
  changeInputText(tabId: string, side: Side, text: string): void;
  swapFiles(tabId: string): void;
  loadSample(tabId: string): void;
  undoInput(tabId: string): void;
  clearSide(tabId: string, side: Side): void;
  startComparison(tabId: string): boolean;
  changeEncoding(tabId: string, side: Side, encoding: TextEncoding): Promise<void>;
  clearComparison(tabId: string): void;
  goBack(tabId: string): void;
  setMode(tabId: string, mode: MainTab): void;
  /** Puts the keyboard in one side's text field of the tab's intake. */
  focusSlot(tabId: string, side: 'left' | 'right'): void;
  /**
   * Opens a shared, saved or recent comparison, in the active tab when that
   * tab is pristine; with eight tabs open it warns with the caller's advice.
   */
  openComparison(workspace: ComparisonWorkspace, fullDescription: string): OpenWorkspaceOutcome;
  /** A file pair opened from the folder view: shown at once, and the user's fresh start. */
  openFolderPair(tabId: string, left: LoadedFile, right: LoadedFile): void;
  /** The common ancestor for a three-way merge, decoded as text. */
  setBaseFile(tabId: string, file: File): Promise<boolean>;
  clearBaseFile(tabId: string): void;
  /** Runs the tab's comparison with a profile; false when the tab is gone. */
  applyProfile(tabId: string, profile: AppliedProfile): boolean;
  /** Runs the tab's comparison again with its applied profile; false when none is applied. */
  rerunProfile(tabId: string): boolean;
  /** Back to the plain line comparison. */
  clearProfile(tabId: string): void;
}

export function createWorkspaceController(deps: WorkspaceControllerDeps): WorkspaceController {
  const { notices } = deps;
  const protectedData = createProtectedDataNotices(notices);
  const autosave = createSessionAutosave({
    storage: deps.storage,
    onSaveFailure: () =>
      notices.warning(AUTOSAVE_FAILED_TITLE, { description: AUTOSAVE_FAILED_DESCRIPTION }),
    largeTextsKeptElsewhere: Boolean(deps.openTabs),
    onBlocked: (reason) => protectedData.report(SESSION_STORE, reason),
    checkDurable: deps.checkDurable,
  });
  const tabs = createSessionTabsOwner(autosave.restore(), deps.draw);
  const tracker = createResourceTracker({
    revokeUrl: deps.revokeUrl,
    releaseNativeSource: deps.releaseNativeSource,
    onError: (error) => console.warn('releasing a file resource failed', error),
  });
  const stores = createResultsStoreRegistry();
  const memory = createWorkspaceMemory({
    tabs,
    notices,
    confirm: deps.confirm,
    protectedData,
    storage: deps.memoryStorage === undefined ? deps.storage : deps.memoryStorage,
    openTabs: deps.openTabs,
    dropUnknownFields: () => autosave.dropUnknownFields(),
    reopenNativeSource: deps.reopenNativeSource,
  });
  const jobs = deps.jobs ?? new TabJobOwners();
  const focusListeners = new Set<(request: FocusRequest) => void>();
  const reads = new Map<string, Set<CancellableRead>>();
  const unsubscribers: (() => void)[] = [];

  const requestFocus = (request: FocusRequest) => {
    for (const listener of [...focusListeners]) listener(request);
  };
  const readKey = (tabId: string, side: Side) => `${side}\u0000${tabId}`;
  const cancelReads = (tabId: string, reason: 'user' | 'shutdown', side?: Side) => {
    for (const s of side ? [side] : (['left', 'right'] as const)) {
      for (const read of [...(reads.get(readKey(tabId, s)) ?? [])]) read.cancel(reason);
    }
  };
  const update = (tabId: string, change: (w: ComparisonWorkspace) => ComparisonWorkspace) =>
    tabs.updateTab(tabId, change);
  const isActive = (tabId: string) => tabs.getState().activeTabId === tabId;

  const onTabsChange = () => {
    const state = tabs.getState();
    tracker.reconcile(state);
    const ids = state.tabs.map((t) => t.id);
    stores.retain(ids);
    jobs.keepTabs(ids);
    autosave.observe(activeTab(state).workspace);
  };

  const flushOnHide = () => autosave.flush();

  const controller: WorkspaceController = {
    tabs,
    autosave,
    tracker,
    confirm: deps.confirm,
    notices,
    jobs,
    protectedData,
    memory,
    setUp() {
      tracker.setUp();
      protectedData.ready();
      unsubscribers.push(tabs.subscribe(onTabsChange));
      unsubscribers.push(memory.setUp());
      unsubscribers.push(tabs.onActiveComparisonChange(() => autosave.dropUnknownFields()));
      unsubscribers.push(
        onBeforeWindowClose(async () => {
          autosave.flush();
          await Promise.all([memory.flush(), deps.memoryStorage?.flush?.()]);
        }),
      );
      if (typeof window !== 'undefined') {
        window.addEventListener('pagehide', flushOnHide);
        unsubscribers.push(() => window.removeEventListener('pagehide', flushOnHide));
      }
      tracker.reconcile(tabs.getState());
    },
    tearDown() {
      for (const unsubscribe of unsubscribers.splice(0)) unsubscribe();
      autosave.flush();
      void memory.flush();
      jobs.shutdown();
      tracker.tearDown();
    },
    resultsFor: (tabId) => stores.storeFor(tabId),
    onFocusRequest(listener) {
      focusListeners.add(listener);
      return () => focusListeners.delete(listener);
    },
    registerRead(tabId, side, read) {
      const key = readKey(tabId, side);
      const set = reads.get(key) ?? new Set();
      set.add(read);
      reads.set(key, set);
      return () => {
        set.delete(read);
        if (set.size === 0) reads.delete(key);
      };
    },

    newTab() {
      const id = tabs.addTab();
      if (id === undefined) notices.warning(MAX_TABS_MESSAGE);
      return id;
    },
    activateTab(id) {
      if (id === tabs.getState().activeTabId || !findTab(tabs.getState(), id)) return;
      notices.dismissAll();
      tabs.activateTab(id);
    },
    closeTab(id) {
      cancelReads(id, 'shutdown');
      tabs.closeTab(id);
    },

    workspaceOf: (tabId) => findTab(tabs.getState(), tabId)?.workspace,
    setField(tabId, field, value) {
      update(tabId, (w) => setWorkspaceField(w, field, value));
    },
    setLoading(tabId, side, loading) {
      update(tabId, (w) => setSideLoading(w, side, loading));
    },
    fileLoaded(tabId, side, loaded) {
      if (!findTab(tabs.getState(), tabId)) return false;
      const adopted = tracker.adopt({
        blobUrls: loaded.content.startsWith('blob:') ? [loaded.content] : [],
        sourceIds: loaded.nativeSource ? [loaded.nativeSource.sourceId] : [],
      });
      if (!adopted) return false;
      let completed = false;
      const recentId = controller.workspaceOf(tabId)?.pendingRecovery?.recentComparisonId;
      if (recentId !== undefined) memory.noteRecovery(tabId, recentId);
      update(tabId, (w) => {
        const outcome = handleFileLoad(w, side, loaded);
        completed = outcome.completedRecovery;
        return outcome.workspace;
      });
      notices.success(
        loaded.nativeSource
          ? `${loaded.filename} をVantorエンジンに登録しました`
          : `${loaded.filename} を読み込みました`,
      );
      if (completed) requestFocus({ kind: 'panel', tabId });
      return true;
    },
    filePairLoaded(tabId, pair, [leftAtStart, rightAtStart]) {
      const workspace = controller.workspaceOf(tabId);
      if (!workspace) return false;
      if (workspace.leftFile !== leftAtStart || workspace.rightFile !== rightAtStart) return false;
      const next = loadFilePair(workspace, pair);
      if (next === null) return false;
      const urls = pair.map((l) => l.content).filter((c) => c.startsWith('blob:'));
      if (!tracker.adopt({ blobUrls: urls })) return false;
      update(tabId, () => next);
      for (const loaded of pair) notices.success(`${loaded.filename} を読み込みました`);
      return true;
    },
    changeInputText(tabId, side, text) {
      update(tabId, (w) => changeInputText(w, side, text));
    },
    swapFiles(tabId) {
      update(tabId, swapFiles);
    },
    loadSample(tabId) {
      autosave.liftBlock();
      memory.liftOpenTabsBlock();
      update(tabId, loadSample);
    },
    undoInput(tabId) {
      update(tabId, undoInput);
    },
    clearSide(tabId, side) {
      cancelReads(tabId, 'user', side);
      update(tabId, (w) => clearSide(w, side));
    },
    startComparison(tabId) {
      const workspace = controller.workspaceOf(tabId);
      const next = workspace && startComparison(workspace);
      if (!next) return false;
      update(tabId, () => next);
      requestFocus({ kind: 'back' });
      return true;
    },
    async changeEncoding(tabId, side, encoding) {
      const workspace = controller.workspaceOf(tabId);
      const file = workspace && sideFile(workspace, side);
      if (!file?.sourceFile) return;
      try {
        const text = decodeBytes(new Uint8Array(await file.sourceFile.arrayBuffer()), encoding);
        if (text.includes('\u0000')) throw new Error(NOT_TEXT_MESSAGE);
        let applied = false;
        update(tabId, (w) => {
          const next = applyRedecodedText(w, side, file, text, { encoding, source: 'manual' });
          applied = next !== null;
          return next ?? w;
        });
        if (applied) notices.success(`${ENCODING_LABELS[encoding]} で読み直しました`);
      } catch (error) {
        notices.error(ENCODING_CHANGE_FAILED, {
          description: error instanceof Error ? error.message : undefined,
        });
      }
    },
    clearComparison(tabId) {
      const workspace = controller.workspaceOf(tabId);
      if (!workspace) return;
      cancelReads(tabId, 'user');
      const outcome = clearComparison(workspace);
      if (isActive(tabId)) autosave.clear(outcome.workspace);
      memory.liftOpenTabsBlock();
      update(tabId, () => outcome.workspace);
      const notice = outcome.notice;
      if (!notice) return;
      const undo = notice.undo;
      notices.success(CLEARED_TITLE, {
        description: notice.description,
        action: undo
          ? { label: '元に戻す', onClick: () => update(tabId, (w) => restoreCleared(w, undo)) }
          : undefined,
      });
    },
    goBack(tabId) {
      const workspace = controller.workspaceOf(tabId);
      if (!workspace) return;
      const outcome = goBack(workspace);
      notices.dismissAll();
      update(tabId, () => outcome.workspace);
      if (outcome.focusTextArea) requestFocus({ kind: 'first-text-area', tabId });
    },
    focusSlot(tabId, side) {
      requestFocus({ kind: 'slot', tabId, side });
    },
    setMode(tabId, mode) {
      notices.dismissAll();
      update(tabId, (w) => setMode(w, mode));
    },
    openComparison(workspace, fullDescription) {
      const outcome = tabs.openWorkspace(workspace, tabs.getState().activeTabId);
      if (outcome === 'full') notices.warning(MAX_TABS_MESSAGE, { description: fullDescription });
      return outcome;
    },
    openFolderPair(tabId, left, right) {
      autosave.liftBlock();
      memory.liftOpenTabsBlock();
      update(tabId, (w) => ({
        ...w,
        leftFile: inputFileOf(left),
        rightFile: inputFileOf(right),
        pdfSources: { left: null, right: null },
        mainTab: 'diff',
        cameFromFolder: true,
        inputStage: 'results',
        inputUndo: null,
        pendingRecovery: null,
      }));
    },
    async setBaseFile(tabId, file) {
      try {
        const { text, encoding } = decodeTextBytes(new Uint8Array(await file.arrayBuffer()));
        const changed = update(tabId, (w) => ({
          ...w,
          baseFile: { content: text, filename: file.name, encoding, sourceFile: file },
        }));
        if (changed) notices.success(`共通祖先に ${file.name} を設定しました`);
        return changed;
      } catch (error) {
        notices.error(`${file.name} を読み込めませんでした`, {
          description:
            error instanceof Error && error.message
              ? error.message
              : 'テキストファイルでない可能性があります',
        });
        return false;
      }
    },
    clearBaseFile(tabId) {
      update(tabId, (w) => ({ ...w, baseFile: EMPTY_INPUT }));
    },
    applyProfile(tabId, profile) {
      return update(tabId, (w) => applyProfile(w, profile));
    },
    rerunProfile(tabId) {
      // The tab's own copy runs again, not the store's current revision.
      const applied = controller.workspaceOf(tabId)?.appliedProfile;
      return applied != null && controller.applyProfile(tabId, applied);
    },
    clearProfile(tabId) {
      controller.setField(tabId, 'appliedProfile', null);
    },
  };
  return controller;
}
