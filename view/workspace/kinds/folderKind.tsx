// The folder mode: two folders read on this side and compared in the
// `folder-compare` worker. The folders are not part of the tab's two inputs,
// so the tab's folder store, not its workspace, makes the request; the store
// lives with the window, and a tab's folders, result and selection survive a
// switch to another mode.

import { useMemo, useSyncExternalStore } from 'react';
import { FolderView } from '../../documents/folder/FolderView';
import {
  folderCompareEngine,
  type FolderCompareRequest,
} from '../../documents/folder/folderCompareEngine';
import { createFolderTabs } from '../intake/folderFileText';
import { useTabJob } from '../ui/useTabJob';
import { useController, usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry } from './comparisonKind';

function FolderResults() {
  const controller = useController();
  const { tabId, active, results } = usePanel();
  const store = controller.jobs.storeOf(createFolderTabs);
  const states = useSyncExternalStore(store.subscribe, store.getSnapshot);
  const state = states.get(tabId) ?? store.stateOf(tabId);
  const request = useMemo<FolderCompareRequest | null>(
    () =>
      state.run > 0 && state.left && state.right
        ? { leftFiles: state.left.entries, rightFiles: state.right.entries, run: state.run }
        : null,
    [state.run, state.left, state.right],
  );
  const job = useTabJob(folderCompareEngine, tabId, request);
  const owner = controller.jobs.ownerOf(folderCompareEngine);
  return (
    <FolderView
      tabId={tabId}
      active={active}
      store={store}
      state={state}
      job={job}
      forgetJob={(reason) => {
        if (reason === 'user') owner.cancel(tabId);
        owner.closeTab(tabId);
      }}
      notices={controller.notices}
      results={results}
      openPair={(left, right) => controller.openFolderPair(tabId, left, right)}
    />
  );
}

export const folderKind: ComparisonKindEntry = {
  id: 'folder',
  modes: ['folder'],
  applies: () => true,
  View: FolderResults,
};
