// The command target a folder view lends while it is on screen: the marked
// rows (or the selected one), whether they can take each action, and undo.

import { useEffect, useRef } from 'react';
import type { NativeFolderRow } from '../../../native/folderSchemas';
import type { FolderSyncAction } from '../../../native/folderSyncSchemas';
import { lendFolderSyncTarget, type FolderSyncTarget } from './folderSyncCommands';
import type { FolderSync } from './useFolderSync';

/** Whether a row can take the action; the engine decides again when it plans. */
export function rowTakes(action: FolderSyncAction, row: NativeFolderRow): boolean {
  const left = row.leftSize !== null;
  const right = row.rightSize !== null;
  switch (action) {
    case 'copy-right':
      return left && !(row.status === 'same' && row.bytesEqual);
    case 'copy-left':
      return right && !(row.status === 'same' && row.bytesEqual);
    case 'trash-left':
      return left;
    case 'trash-right':
      return right;
    case 'trash-both':
      return left || right;
  }
}

export function folderSyncTargetOf(
  sync: FolderSync,
  ready: boolean,
  selected: number | null,
  rowAt: (place: number) => NativeFolderRow | undefined,
  merge: { row: NativeFolderRow | null; open: (row: NativeFolderRow) => void },
): FolderSyncTarget {
  const pair = merge.row;
  const places = ready ? sync.places(selected) : [];
  return {
    can: (action) =>
      !sync.busy &&
      sync.plan === null &&
      places.some((place) => {
        const row = rowAt(place);
        // A row not read yet may take it; the plan says.
        return row === undefined || rowTakes(action, row);
      }),
    prepare: (action) => void sync.prepare(action, selected),
    canUndo: ready && sync.plan === null && sync.canUndo,
    undo: () => void sync.undo(),
    canMerge:
      ready &&
      !sync.busy &&
      sync.plan === null &&
      pair !== null &&
      pair.status === 'different' &&
      pair.kind === 'file' &&
      pair.content === 'text' &&
      pair.leftSize !== null &&
      pair.rightSize !== null,
    merge: () => {
      if (pair !== null) merge.open(pair);
    },
  };
}

/** Lends `target` to the window's commands while `active`. */
export function useLentFolderSyncTarget(
  tabId: string,
  active: boolean,
  target: FolderSyncTarget,
): void {
  const latest = useRef(target);
  useEffect(() => {
    latest.current = target;
  });
  useEffect(() => {
    if (!active) return;
    return lendFolderSyncTarget(tabId, () => latest.current);
  }, [tabId, active]);
}
