// The ways from a tab's intake into its other modes: a folder comparison and
// the changes of a git repository.

import { FolderTree, GitCompare } from 'lucide-react';
import { useController, usePanel } from './workspaceContext';

export function ModeLinks() {
  const controller = useController();
  const { tabId } = usePanel();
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
