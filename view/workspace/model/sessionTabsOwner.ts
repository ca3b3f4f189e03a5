// The one keeper of a window's tabs state. Components read it through
// subscribe/getSnapshot; everything else goes through its operations, which
// check the tab limit first so that the user meets a notice, not an error.

import { createDefaultWorkspace, type ComparisonWorkspace } from './comparisonWorkspace';
import {
  activateTab,
  addTab,
  closeTab,
  createSessionTabs,
  findTab,
  MAX_TABS,
  openWorkspace,
  replaceTab,
  updateTab,
  type OpenWorkspaceOutcome,
  type SessionTabsState,
} from './sessionTabs';
import { createTabIdSource, freshTabId, type DrawTabId } from './tabIds';
import { setWorkspaceField, type FieldUpdate, type WorkspaceField } from './workspaceFields';

/** Why the comparison that follows the active tab changed. */
export type ActiveComparisonChange = 'added' | 'activated' | 'closed' | 'opened';

export interface SessionTabsOwner {
  getState(): SessionTabsState;
  subscribe(listener: () => void): () => void;
  /** Told when the active comparison becomes another one. */
  onActiveComparisonChange(listener: (why: ActiveComparisonChange) => void): () => void;
  addTab(workspace?: ComparisonWorkspace): string | undefined;
  activateTab(id: string): void;
  updateTab(id: string, update: (workspace: ComparisonWorkspace) => ComparisonWorkspace): boolean;
  replaceTab(id: string, workspace: ComparisonWorkspace): boolean;
  setFieldForTab<K extends WorkspaceField>(id: string, field: K, value: FieldUpdate<K>): boolean;
  closeTab(id: string): void;
  openWorkspace(
    workspace: ComparisonWorkspace,
    preferredTabId: string | null,
  ): OpenWorkspaceOutcome;
  canAddTab(): boolean;
  /**
   * Puts back the tabs of the last run around the window's first tab, in
   * order, with one of them active; the first tab takes the first workspace.
   */
  restoreTabs(workspaces: readonly ComparisonWorkspace[], activeIndex: number): void;
}

export function createSessionTabsOwner(
  initial: ComparisonWorkspace = createDefaultWorkspace(),
  draw: DrawTabId = createTabIdSource(),
): SessionTabsOwner {
  let state = createSessionTabs(freshTabId([], draw), initial);
  const listeners = new Set<() => void>();
  const changeListeners = new Set<(why: ActiveComparisonChange) => void>();

  const commit = (next: SessionTabsState, why?: ActiveComparisonChange) => {
    if (next === state) return;
    state = next;
    for (const listener of [...listeners]) listener();
    if (why) for (const listener of [...changeListeners]) listener(why);
  };

  const owner: SessionTabsOwner = {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    onActiveComparisonChange(listener) {
      changeListeners.add(listener);
      return () => changeListeners.delete(listener);
    },
    canAddTab: () => state.tabs.length < MAX_TABS,
    addTab(workspace) {
      if (!owner.canAddTab()) return undefined;
      const id = freshTabId(state.usedTabIds, draw);
      commit(addTab(state, id, workspace), 'added');
      return id;
    },
    activateTab(id) {
      commit(activateTab(state, id), 'activated');
    },
    updateTab(id, update) {
      if (!findTab(state, id)) return false;
      commit(updateTab(state, id, update));
      return true;
    },
    replaceTab(id, workspace) {
      if (!findTab(state, id)) return false;
      commit(replaceTab(state, id, workspace));
      return true;
    },
    setFieldForTab(id, field, value) {
      return owner.updateTab(id, (workspace) => setWorkspaceField(workspace, field, value));
    },
    closeTab(id) {
      const wasActive = id === state.activeTabId;
      commit(closeTab(state, id, draw), wasActive ? 'closed' : undefined);
    },
    openWorkspace(workspace, preferredTabId) {
      const result = openWorkspace(state, workspace, preferredTabId, draw);
      commit(result.state, result.outcome === 'full' ? undefined : 'opened');
      return result.outcome;
    },
    restoreTabs(workspaces, activeIndex) {
      if (workspaces.length === 0 || workspaces.length > MAX_TABS || state.tabs.length !== 1)
        return;
      const ids = [state.tabs[0]!.id];
      let next = replaceTab(state, ids[0]!, workspaces[0]!);
      for (const workspace of workspaces.slice(1)) {
        const id = freshTabId(next.usedTabIds, draw);
        next = addTab(next, id, workspace);
        ids.push(id);
      }
      next = activateTab(next, ids[Math.min(activeIndex, ids.length - 1)]!);
      commit(next);
    },
  };
  return owner;
}
