// The tabs of one window as a pure state machine. Every operation returns a
// new state (or the same one when nothing changed) and checks every
// invariant before returning, so a broken state never escapes.

import {
  createDefaultWorkspace,
  type ComparisonWorkspace,
  type InputFile,
} from './comparisonWorkspace';
import { SessionTabsModelError } from './sessionTabsError';
import { freshTabId, type DrawTabId } from './tabIds';
import { copyChangedParts, copyWorkspace } from './workspaceCopy';

export const MAX_TABS = 8;
export const MAX_TABS_MESSAGE = '比較タブは最大 8 件までです';

export interface WorkspaceTab {
  readonly id: string;
  readonly workspace: ComparisonWorkspace;
}

export interface SessionTabsState {
  readonly tabs: readonly WorkspaceTab[];
  readonly activeTabId: string;
  /** Every id ever given to a tab in this window, in order of creation. */
  readonly usedTabIds: readonly string[];
}

export type OpenWorkspaceOutcome = 'replaced' | 'full' | 'added';

function fail(code: 'invalid-state' | 'invalid-id', message: string): never {
  throw new SessionTabsModelError(code, message);
}

function isValidTabId(id: unknown): id is string {
  return typeof id === 'string' && id.length >= 1 && id.length <= 512 && id.trim() !== '';
}

export function validateSessionTabs(state: SessionTabsState): SessionTabsState {
  const { tabs } = state;
  if (tabs.length < 1 || tabs.length > MAX_TABS) {
    fail('invalid-state', '比較タブ数は1〜8件である必要があります');
  }
  const ids = new Set<string>();
  for (const tab of tabs) {
    if (!isValidTabId(tab.id)) {
      fail('invalid-id', '比較タブIDは1〜512文字の空白以外の文字列である必要があります');
    }
    if (ids.has(tab.id)) fail('invalid-state', '比較タブIDが重複しています');
    ids.add(tab.id);
  }
  if (!ids.has(state.activeTabId)) {
    fail('invalid-state', 'activeTabIdに対応する比較タブがありません');
  }
  const used = new Set(state.usedTabIds);
  if (used.size !== state.usedTabIds.length) {
    fail('invalid-state', '使用済み比較タブIDが重複しています');
  }
  for (const id of ids) {
    if (!used.has(id)) {
      fail('invalid-state', '開いている比較タブIDが使用済みIDに記録されていません');
    }
  }
  return state;
}

function checkNewId(state: SessionTabsState, id: string): void {
  if (!isValidTabId(id)) {
    fail('invalid-id', '比較タブIDは1〜512文字の空白以外の文字列である必要があります');
  }
  if (state.usedTabIds.includes(id)) {
    throw new SessionTabsModelError('duplicate-id', `比較タブIDは再利用できません: ${id}`);
  }
}

export function createSessionTabs(
  id: string,
  workspace: ComparisonWorkspace = createDefaultWorkspace(),
): SessionTabsState {
  const empty: SessionTabsState = { tabs: [], activeTabId: '', usedTabIds: [] };
  checkNewId(empty, id);
  return validateSessionTabs({
    tabs: [{ id, workspace: copyWorkspace(workspace) }],
    activeTabId: id,
    usedTabIds: [id],
  });
}

export function findTab(state: SessionTabsState, id: string): WorkspaceTab | undefined {
  return state.tabs.find((tab) => tab.id === id);
}

export function activeTab(state: SessionTabsState): WorkspaceTab {
  const tab = findTab(state, state.activeTabId);
  if (!tab) fail('invalid-state', 'アクティブな比較タブがありません');
  return tab;
}

export function addTab(
  state: SessionTabsState,
  id: string,
  workspace: ComparisonWorkspace = createDefaultWorkspace(),
): SessionTabsState {
  if (state.tabs.length >= MAX_TABS) {
    throw new SessionTabsModelError('max-tabs', MAX_TABS_MESSAGE);
  }
  checkNewId(state, id);
  return validateSessionTabs({
    tabs: [...state.tabs, { id, workspace: copyWorkspace(workspace) }],
    activeTabId: id,
    usedTabIds: [...state.usedTabIds, id],
  });
}

export function activateTab(state: SessionTabsState, id: string): SessionTabsState {
  if (id === state.activeTabId || !findTab(state, id)) return state;
  return validateSessionTabs({ ...state, activeTabId: id });
}

/** Unknown ids and updates that return the same workspace leave the state as it is. */
export function updateTab(
  state: SessionTabsState,
  id: string,
  update: (workspace: ComparisonWorkspace) => ComparisonWorkspace,
): SessionTabsState {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  if (index < 0) return state;
  const tab = state.tabs[index]!;
  const next = update(tab.workspace);
  if (next === tab.workspace) return state;
  const tabs = state.tabs.slice();
  tabs[index] = { id, workspace: copyChangedParts(tab.workspace, next) };
  return validateSessionTabs({ ...state, tabs });
}

export function replaceTab(
  state: SessionTabsState,
  id: string,
  workspace: ComparisonWorkspace,
): SessionTabsState {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  if (index < 0) return state;
  const tabs = state.tabs.slice();
  tabs[index] = { id, workspace: copyWorkspace(workspace) };
  return validateSessionTabs({ ...state, tabs });
}

/**
 * Closing the only tab replaces it by a fresh default tab; closing the
 * active tab activates its right neighbour, or its left one when it was last.
 */
export function closeTab(state: SessionTabsState, id: string, draw: DrawTabId): SessionTabsState {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  if (index < 0) return state;
  if (state.tabs.length === 1) {
    const fresh = freshTabId(state.usedTabIds, draw);
    checkNewId(state, fresh);
    return validateSessionTabs({
      tabs: [{ id: fresh, workspace: createDefaultWorkspace() }],
      activeTabId: fresh,
      usedTabIds: [...state.usedTabIds, fresh],
    });
  }
  const tabs = state.tabs.filter((tab) => tab.id !== id);
  let activeTabId = state.activeTabId;
  if (id === state.activeTabId) {
    activeTabId = (tabs[index] ?? tabs[index - 1])!.id;
  }
  return validateSessionTabs({ ...state, tabs, activeTabId });
}

function isEmptyInput(file: InputFile): boolean {
  return file.content === '' && file.filename === '' && file.nativeSource === undefined;
}

export function isPristineWorkspace(workspace: ComparisonWorkspace): boolean {
  return (
    workspace.mainTab === 'diff' &&
    !workspace.folderEverOpened &&
    !workspace.cameFromFolder &&
    workspace.pendingRecovery === null &&
    isEmptyInput(workspace.leftFile) &&
    isEmptyInput(workspace.rightFile) &&
    isEmptyInput(workspace.baseFile) &&
    workspace.pdfSources.left === null &&
    workspace.pdfSources.right === null
  );
}

export interface OpenWorkspaceResult {
  readonly state: SessionTabsState;
  readonly outcome: OpenWorkspaceOutcome;
}

export function openWorkspace(
  state: SessionTabsState,
  workspace: ComparisonWorkspace,
  preferredTabId: string | null,
  draw: DrawTabId,
): OpenWorkspaceResult {
  const preferred = preferredTabId === null ? undefined : findTab(state, preferredTabId);
  if (preferred && isPristineWorkspace(preferred.workspace)) {
    const replaced = replaceTab(state, preferred.id, workspace);
    return { state: activateTab(replaced, preferred.id), outcome: 'replaced' };
  }
  if (state.tabs.length >= MAX_TABS) return { state, outcome: 'full' };
  const id = freshTabId(state.usedTabIds, draw);
  return { state: addTab(state, id, workspace), outcome: 'added' };
}
