// The folder mode: two folders chosen in the host's chooser and compared by
// the native engine, which holds the rows; the view reads them a page at a
// time. The folders are not part of the tab's two inputs, so the tab's folder
// store, not its workspace, holds them; the store lives with the window, and a
// tab's folders, result and selection survive a switch to another mode.

import { useEffect, useRef, useSyncExternalStore } from 'react';
import { FolderView } from '../../documents/folder/FolderView';
import {
  bridgeFolderEngine,
  createNativeFolderTabs,
} from '../../documents/folder/windowFolderTabs';
import { readDocumentText } from '../intake/documentText';
import { useController, usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry } from './comparisonKind';

const documentText = (bytes: Uint8Array, name: string) =>
  readDocumentText(new Blob([bytes as BlobPart]), name, new AbortController().signal);

function FolderResults() {
  const controller = useController();
  const { tabId, active, results } = usePanel();
  const store = controller.jobs.storeOf(createNativeFolderTabs);
  const states = useSyncExternalStore(store.subscribe, store.getSnapshot);
  const state = states.get(tabId) ?? store.stateOf(tabId);

  // The chosen folders are kept with the tab by path; a restored tab that has
  // them compares them again, from the disk as it is now.
  const workspace = controller.workspaceOf(tabId);
  const kept = workspace?.folderPaths ?? null;
  const restoring = useRef(false);
  useEffect(() => {
    if (state.left !== null || state.right !== null || kept === null || restoring.current) return;
    restoring.current = true;
    void store
      .restore(tabId, kept)
      .then((failures) => {
        for (const failure of failures) controller.notices.error(failure);
      })
      .finally(() => {
        restoring.current = false;
      });
  }, [state.left, state.right, kept, store, tabId, controller]);
  useEffect(() => {
    const { left, right, followLinks } = state;
    if (left === null || right === null) return;
    if (
      kept !== null &&
      kept.left === left.path &&
      kept.right === right.path &&
      kept.followLinks === followLinks &&
      kept.leftName === left.name &&
      kept.rightName === right.name
    ) {
      return;
    }
    controller.setField(tabId, 'folderPaths', {
      left: left.path,
      right: right.path,
      leftName: left.name,
      rightName: right.name,
      followLinks,
    });
  }, [state, kept, controller, tabId]);
  return (
    <FolderView
      tabId={tabId}
      active={active}
      store={store}
      state={state}
      engine={bridgeFolderEngine}
      notices={controller.notices}
      results={results}
      openPair={(left, right) => controller.openFolderPair(tabId, left, right)}
      documentText={documentText}
      confirm={(message) => controller.confirm(message)}
    />
  );
}

export const folderKind: ComparisonKindEntry = {
  id: 'folder',
  modes: ['folder'],
  applies: () => true,
  View: FolderResults,
};
