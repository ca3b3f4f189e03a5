// What a tab is called in the tab bar, in its close button and in the side
// panel's context line.

import type { ComparisonWorkspace, Side } from './comparisonWorkspace';
import type { SessionTabsState } from './sessionTabs';

const NAME_JOINER = ' ↔ ';

function sideName(workspace: ComparisonWorkspace, side: Side): string {
  const file = side === 'left' ? workspace.leftFile : workspace.rightFile;
  const expected = workspace.pendingRecovery?.[side].expected.name ?? '';
  return (file.filename || expected).trim();
}

/** The number of a new comparison follows its id's place in the window's history. */
export function tabLabel(state: SessionTabsState, tabId: string): string {
  const tab = state.tabs.find((t) => t.id === tabId);
  if (!tab) return '';
  const { workspace } = tab;
  if (workspace.mainTab === 'folder') return 'フォルダ比較';
  if (workspace.mainTab === 'git') return 'Git の変更';
  const left = sideName(workspace, 'left');
  const right = sideName(workspace, 'right');
  if (left === '' && right === '') {
    return `新しい比較 ${state.usedTabIds.indexOf(tabId) + 1}`;
  }
  if (left === '' || right === '' || left === right) return left || right;
  return `${left}${NAME_JOINER}${right}`;
}

export function closeTabLabel(label: string): string {
  return `「${label}」を閉じる`;
}

export function contextLine(workspace: ComparisonWorkspace): string {
  if (workspace.mainTab === 'folder') return 'フォルダ比較';
  if (workspace.mainTab === 'git') return 'Git の変更';
  const left = workspace.leftFile.filename || '変更前';
  const right = workspace.rightFile.filename || '変更後';
  return `${left}${NAME_JOINER}${right}`;
}
