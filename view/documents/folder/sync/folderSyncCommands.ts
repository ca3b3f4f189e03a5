// The user's actions on the marked rows of a folder comparison, as command
// records: the keyboard, the palette, the context menu and the buttons run
// these. The folder view of each tab lends its target while it is on screen.

import type { Command } from '../../../contract/command';
import type { FolderSyncAction } from '../../../native/folderSyncSchemas';

export interface FolderSyncTarget {
  /** Whether the marked rows (or the selected one) can take the action. */
  readonly can: (action: FolderSyncAction) => boolean;
  /** Plans the action and opens the confirmation; nothing happens without it. */
  readonly prepare: (action: FolderSyncAction) => void;
  readonly canUndo: boolean;
  readonly undo: () => void;
  /** The selected row is a changed pair of texts: it opens in the two-way merge. */
  readonly canMerge: boolean;
  readonly merge: () => void;
}

export const SYNC_LABELS: Record<FolderSyncAction, string> = {
  'copy-right': '右へコピー',
  'copy-left': '左へコピー',
  'trash-left': 'ゴミ箱へ移動（左）',
  'trash-right': 'ゴミ箱へ移動（右）',
  'trash-both': 'ゴミ箱へ移動（両側）',
};

function action(
  id: string,
  kind: FolderSyncAction,
  keywords: string[],
  shortcuts: Command<FolderSyncTarget>['shortcuts'],
): Command<FolderSyncTarget> {
  return {
    id,
    label: SYNC_LABELS[kind],
    keywords,
    shortcuts,
    enabled: (t) => t.can(kind),
    perform: (t) => t.prepare(kind),
  };
}

export const FOLDER_SYNC_COMMANDS: readonly Command<FolderSyncTarget>[] = [
  action(
    'folder.copyRight',
    'copy-right',
    ['copy', 'sync', 'コピー', '同期'],
    [{ code: 'ArrowRight', alt: true, shift: true }],
  ),
  action(
    'folder.copyLeft',
    'copy-left',
    ['copy', 'sync', 'コピー', '同期'],
    [{ code: 'ArrowLeft', alt: true, shift: true }],
  ),
  action(
    'folder.trashLeft',
    'trash-left',
    ['trash', 'delete', '削除', 'ゴミ箱'],
    [{ code: 'Delete', alt: true }],
  ),
  action(
    'folder.trashRight',
    'trash-right',
    ['trash', 'delete', '削除', 'ゴミ箱'],
    [{ code: 'Delete', shift: true }],
  ),
  action('folder.trashBoth', 'trash-both', ['trash', 'delete', '削除', 'ゴミ箱'], []),
  {
    id: 'folder.undoSync',
    label: '元に戻す',
    keywords: ['undo', '取り消し', 'フォルダ'],
    shortcuts: [{ code: 'KeyZ', alt: true }],
    enabled: (t) => t.canUndo,
    perform: (t) => t.undo(),
  },
  {
    id: 'folder.mergePair',
    label: 'マージ',
    keywords: ['merge', 'マージ', '統合'],
    shortcuts: [],
    enabled: (t) => t.canMerge,
    perform: (t) => t.merge(),
  },
];

// The target of each tab's folder view while it is on screen.
const targets = new Map<string, () => FolderSyncTarget>();

export function lendFolderSyncTarget(tabId: string, target: () => FolderSyncTarget): () => void {
  targets.set(tabId, target);
  return () => {
    if (targets.get(tabId) === target) targets.delete(tabId);
  };
}

export function folderSyncTarget(tabId: string): FolderSyncTarget | null {
  return targets.get(tabId)?.() ?? null;
}
