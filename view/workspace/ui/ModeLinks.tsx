// The ways from a tab's intake into its other modes: a folder comparison and
// the changes of a git repository, offered inside the program, where the
// folders can be read and git can run.

import { FolderTree, GitCompare } from 'lucide-react';
import { isNativeHost } from '../../native/bridge';
import { useController, usePanel } from './workspaceContext';

export function ModeLinks() {
  const controller = useController();
  const { tabId } = usePanel();
  if (!isNativeHost()) return null;
  return (
    <span className="mode-links">
      <button
        type="button"
        className="ghost-button"
        onClick={() => controller.setMode(tabId, 'folder')}
      >
        <FolderTree size={14} aria-hidden="true" />
        フォルダを比較
      </button>
      <button
        type="button"
        className="ghost-button"
        onClick={() => controller.setMode(tabId, 'git')}
      >
        <GitCompare size={14} aria-hidden="true" />
        Git の変更
      </button>
    </span>
  );
}
