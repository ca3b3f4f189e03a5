// What the components of the workspace read: the window's controller, the
// tabs state, and for a panel its tab id, whether it is active and its
// results store.

import { createContext, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import type { ResultsStore } from '../model/resultsStore';
import type { SessionTabsState } from '../model/sessionTabs';
import type { WorkspaceController } from '../workspaceController';

const ControllerContext = createContext<WorkspaceController | null>(null);

export function WorkspaceProvider({
  controller,
  children,
}: {
  controller: WorkspaceController;
  children: ReactNode;
}) {
  return <ControllerContext.Provider value={controller}>{children}</ControllerContext.Provider>;
}

export function useController(): WorkspaceController {
  const controller = useContext(ControllerContext);
  if (!controller) throw new Error('useController outside a WorkspaceProvider');
  return controller;
}

export function useTabsState(): SessionTabsState {
  const { tabs } = useController();
  return useSyncExternalStore(tabs.subscribe, tabs.getState, tabs.getState);
}

export interface PanelInfo {
  readonly tabId: string;
  readonly active: boolean;
  readonly results: ResultsStore;
}

const PanelContext = createContext<PanelInfo | null>(null);

export function PanelProvider({ info, children }: { info: PanelInfo; children: ReactNode }) {
  return <PanelContext.Provider value={info}>{children}</PanelContext.Provider>;
}

export function usePanel(): PanelInfo {
  const panel = useContext(PanelContext);
  if (!panel) throw new Error('usePanel outside a comparison panel');
  return panel;
}

/** Whether the caller's panel is the one on screen; hidden panels pause their work. */
export function usePanelActive(): boolean {
  return usePanel().active;
}

export function useActiveWorkspace(): { tabId: string; workspace: ComparisonWorkspace } {
  const state = useTabsState();
  const tab = state.tabs.find((t) => t.id === state.activeTabId)!;
  return { tabId: tab.id, workspace: tab.workspace };
}
