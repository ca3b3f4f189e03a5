// The workspace of one window, put together from its parts: the tabs
// (`controller/tabControl`), what goes into them (`controller/inputControl`),
// the comparison they show (`controller/comparisonControl`) and what the
// window keeps of them (`controller/memoryControl`). Here the parts meet: a
// change of tabs reconciles the resources, the results stores, the engines'
// jobs and the autosave. Pure models do the deciding; the parts wire them to
// notices, storage and the native core.

import { TabJobOwners } from '../contract/tabJobOwner';
import type { SessionAutosave, SlotStorage } from './autosave/sessionAutosave';
import type { DurabilityCheck } from './autosave/storageCheck';
import type { OpenTabsBackend } from './autosave/openTabsStore';
import { createComparisonControl, type ComparisonControl } from './controller/comparisonControl';
import { createInputControl, type InputControl } from './controller/inputControl';
import { keepMemory, keepSession } from './controller/memoryControl';
import { createTabPart, type TabControl } from './controller/tabControl';
import { createChoices, type Choices } from './edit/choices';
import { createSideEditor, type FileCommands, type SideEditor } from './edit/sideEditor';
import type { ReopenNativeSource } from './library/nativeTabRestore';
import type { WorkspaceMemory } from './library/workspaceMemory';
import { createResourceTracker, type ResourceTracker } from './model/resourceTracker';
import { createResultsStoreRegistry, type ResultsStore } from './model/resultsStore';
import { activeTab } from './model/sessionTabs';
import { createSessionTabsOwner, type SessionTabsOwner } from './model/sessionTabsOwner';
import type { DrawTabId } from './model/tabIds';
import type { Notices } from './notices';
import type { ProtectedDataNotices } from './protectedData';

export { AUTOSAVE_FAILED_DESCRIPTION, AUTOSAVE_FAILED_TITLE } from './controller/memoryControl';
export { ENCODING_CHANGE_FAILED } from './controller/inputControl';
export type { CancellableRead, FocusRequest } from './controller/tabControl';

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
  /** The host's commands over the files a side can be saved back to; none outside the program. */
  readonly files?: FileCommands | null;
  /** Where questions with more than two answers are put; by default a queue of its own. */
  readonly choices?: Choices;
  /** Opens a restored tab's large text again; absent outside the program. */
  readonly reopenNativeSource?: ReopenNativeSource;
}

export interface WorkspaceController extends TabControl, InputControl, ComparisonControl {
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
  /** Copying changes, typing in a side, undo, saving back and the questions they raise. */
  readonly edits: SideEditor;
  readonly choices: Choices;
  setUp(): void;
  tearDown(): void;
  resultsFor(tabId: string): ResultsStore;
}

export function createWorkspaceController(deps: WorkspaceControllerDeps): WorkspaceController {
  const { notices } = deps;
  const session = keepSession(deps);
  const { autosave, protectedData } = session;
  const tabs = createSessionTabsOwner(autosave.restore(), deps.draw);
  const kept = keepMemory(deps, session, tabs);
  const { memory } = kept;
  const tracker = createResourceTracker({
    revokeUrl: deps.revokeUrl,
    releaseNativeSource: deps.releaseNativeSource,
    onError: (error) => console.warn('releasing a file resource failed', error),
  });
  const stores = createResultsStoreRegistry();
  const jobs = deps.jobs ?? new TabJobOwners();
  const choices = deps.choices ?? createChoices();
  const edits = createSideEditor({ tabs, notices, choices, files: deps.files ?? null });
  const tab = createTabPart({ tabs, notices, edits });
  const unsubscribers: (() => void)[] = [];

  const onTabsChange = () => {
    const state = tabs.getState();
    tracker.reconcile(state);
    const ids = state.tabs.map((t) => t.id);
    stores.retain(ids);
    jobs.keepTabs(ids);
    autosave.observe(activeTab(state).workspace);
  };

  return {
    tabs,
    autosave,
    tracker,
    confirm: deps.confirm,
    notices,
    jobs,
    protectedData,
    memory,
    edits,
    choices,
    setUp() {
      tracker.setUp();
      protectedData.ready();
      unsubscribers.push(tabs.subscribe(onTabsChange));
      unsubscribers.push(kept.setUp());
      tracker.reconcile(tabs.getState());
    },
    tearDown() {
      for (const unsubscribe of unsubscribers.splice(0)) unsubscribe();
      kept.tearDown();
      jobs.shutdown();
      tracker.tearDown();
    },
    resultsFor: (tabId) => stores.storeFor(tabId),
    ...tab.control,
    ...createInputControl({ tabs, notices, tracker, autosave, memory, tab }),
    ...createComparisonControl({ tabs, notices, autosave, memory, tab }),
  };
}
