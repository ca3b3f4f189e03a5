// Installs the keyboard dispatcher on the window for the controller's
// active tab: its inputs and the commands its diff view offers.

import { useEffect } from 'react';
import type { WorkspaceController } from '../workspaceController';
import { COMMANDS, type CommandContext } from './commandList';
import { dispatchKey } from './keyboardDispatcher';

/** What the commands act on now: the active tab and the view it shows. */
export function activeCommandContext(controller: WorkspaceController): CommandContext {
  const state = controller.tabs.getState();
  const tab = state.tabs.find((t) => t.id === state.activeTabId);
  if (!tab) return { tab: null, diff: null };
  return {
    tab: { controller, tabId: tab.id, workspace: tab.workspace },
    diff: controller.resultsFor(tab.id).commandTarget(),
  };
}

export function useCommandKeyboard(controller: WorkspaceController): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      dispatchKey(COMMANDS, activeCommandContext(controller), event);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [controller]);
}
