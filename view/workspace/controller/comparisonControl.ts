// The controller's comparison: starting one, clearing it (with its undo),
// going back to the input, the mode on screen, a comparison opened from
// elsewhere, and the profile it runs with.

import type { SessionAutosave } from '../autosave/sessionAutosave';
import { startComparison } from '../intake/inputActions';
import type { WorkspaceMemory } from '../library/workspaceMemory';
import { clearComparison, CLEARED_TITLE, restoreCleared } from '../model/clearComparison';
import type { AppliedProfile, ComparisonWorkspace, MainTab } from '../model/comparisonWorkspace';
import { findTab, MAX_TABS_MESSAGE, type OpenWorkspaceOutcome } from '../model/sessionTabs';
import type { SessionTabsOwner } from '../model/sessionTabsOwner';
import { goBack, setMode } from '../model/workspaceModes';
import { applyProfile, setWorkspaceField } from '../model/workspaceFields';
import type { Notices } from '../notices';
import type { TabPart } from './tabControl';

export interface ComparisonControl {
  startComparison(tabId: string): boolean;
  clearComparison(tabId: string): void;
  goBack(tabId: string): void;
  setMode(tabId: string, mode: MainTab): void;
  /**
   * Opens a shared, saved or recent comparison, in the active tab when that
   * tab is pristine; with eight tabs open it warns with the caller's advice.
   */
  openComparison(workspace: ComparisonWorkspace, fullDescription: string): OpenWorkspaceOutcome;
  /** Runs the tab's comparison with a profile; false when the tab is gone. */
  applyProfile(tabId: string, profile: AppliedProfile): boolean;
  /** Runs the tab's comparison again with its applied profile; false when none is applied. */
  rerunProfile(tabId: string): boolean;
  /** Back to the plain line comparison. */
  clearProfile(tabId: string): void;
}

export function createComparisonControl(parts: {
  readonly tabs: SessionTabsOwner;
  readonly notices: Notices;
  readonly autosave: SessionAutosave;
  readonly memory: WorkspaceMemory;
  readonly tab: TabPart;
}): ComparisonControl {
  const { tabs, notices, autosave, memory, tab } = parts;
  const update = (tabId: string, change: (w: ComparisonWorkspace) => ComparisonWorkspace) =>
    tabs.updateTab(tabId, change);
  const workspaceOf = (tabId: string) => findTab(tabs.getState(), tabId)?.workspace;
  const isActive = (tabId: string) => tabs.getState().activeTabId === tabId;
  const apply = (tabId: string, profile: AppliedProfile) =>
    update(tabId, (w) => applyProfile(w, profile));

  return {
    startComparison(tabId) {
      const workspace = workspaceOf(tabId);
      const next = workspace && startComparison(workspace);
      if (!next) return false;
      update(tabId, () => next);
      tab.requestFocus({ kind: 'back' });
      return true;
    },
    clearComparison(tabId) {
      const workspace = workspaceOf(tabId);
      if (!workspace) return;
      tab.cancelReads(tabId, 'user');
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
      const workspace = workspaceOf(tabId);
      if (!workspace) return;
      const outcome = goBack(workspace);
      notices.dismissAll();
      update(tabId, () => outcome.workspace);
      if (outcome.focusTextArea) tab.requestFocus({ kind: 'first-text-area', tabId });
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
    applyProfile: apply,
    rerunProfile(tabId) {
      // The tab's own copy runs again, not the store's current revision.
      const applied = workspaceOf(tabId)?.appliedProfile;
      return applied != null && apply(tabId, applied);
    },
    clearProfile(tabId) {
      update(tabId, (w) => setWorkspaceField(w, 'appliedProfile', null));
    },
  };
}
