// The way from a tab's input to the git changes of a repository; offered only
// inside the program, where git can run.

import { GitCompare } from 'lucide-react';
import { isNativeHost } from '../../native/bridge';
import { useController, usePanel } from './workspaceContext';

export const GIT_MODE_LABEL = 'Git の変更';

export function GitModeButton() {
  const controller = useController();
  const { tabId } = usePanel();
  if (!isNativeHost()) return null;
  return (
    <button
      type="button"
      className="ghost-button"
      title="git リポジトリの変更を表示"
      onClick={() => controller.setMode(tabId, 'git')}
    >
      <GitCompare size={14} aria-hidden="true" />
      {GIT_MODE_LABEL}
    </button>
  );
}
