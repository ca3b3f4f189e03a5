// Installs the keyboard dispatcher on the window for the controller's
// active tab: its inputs and the commands its diff view offers.

import { useEffect } from 'react';
import type { WorkspaceController } from '../workspaceController';
import type { AppActions } from './appCommands';
import { COMMANDS, type CommandContext } from './commandList';
import { dispatchKey } from './keyboardDispatcher';
import { editTargetOf } from '../edit/editTarget';

/** What the commands act on now: the active tab and the view it shows. */
export function activeCommandContext(
  controller: WorkspaceController,
  actions?: AppActions,
): CommandContext {
  const state = controller.tabs.getState();
  const tab = state.tabs.find((t) => t.id === state.activeTabId);
  const app = actions
    ? { controller, actions, tab: tab ? { tabId: tab.id, workspace: tab.workspace } : null }
    : null;
  if (!tab) return { tab: null, diff: null, app };
  const diff = controller.resultsFor(tab.id).commandTarget();
  return {
    tab: { controller, tabId: tab.id, workspace: tab.workspace },
    diff,
    edit: editTargetOf(controller, tab.id, tab.workspace, diff),
    app,
  };
}

export function useCommandKeyboard(controller: WorkspaceController, actions?: AppActions): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      dispatchKey(COMMANDS, activeCommandContext(controller, actions), event);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [controller, actions]);
}
