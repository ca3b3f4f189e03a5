// Switching a tab between its modes and going back from the results.

import type { ComparisonWorkspace, MainTab } from './comparisonWorkspace';
import { isEditableText, isNativeSide, sideKind } from './inputFacts';
import { isPatchPair } from './patchInput';

export function setMode(workspace: ComparisonWorkspace, mode: MainTab): ComparisonWorkspace {
  return {
    ...workspace,
    mainTab: mode,
    cameFromFolder: false,
    folderEverOpened: workspace.folderEverOpened || mode === 'folder',
  };
}

export type BackTarget = 'folder' | 'input';

export interface BackOutcome {
  readonly workspace: ComparisonWorkspace;
  readonly target: BackTarget;
  /** Focus goes to the first text area on the next frame. */
  readonly focusTextArea: boolean;
}

export function goBack(workspace: ComparisonWorkspace): BackOutcome {
  if (workspace.cameFromFolder) {
    return { workspace: setMode(workspace, 'folder'), target: 'folder', focusTextArea: false };
  }
  if (workspace.mainTab === 'folder' || workspace.mainTab === 'git') {
    return {
      workspace: { ...workspace, mainTab: 'diff', inputStage: 'editing' },
      target: 'input',
      focusTextArea: false,
    };
  }
  return {
    workspace: { ...setMode(workspace, 'diff'), inputStage: 'editing' },
    target: 'input',
    focusTextArea: true,
  };
}

export function backLabel(workspace: ComparisonWorkspace): string {
  if (workspace.cameFromFolder) return 'フォルダ一覧へ';
  if (isEditableText(workspace.leftFile) && isEditableText(workspace.rightFile)) {
    return '編集に戻る';
  }
  return '入力へ戻る';
}

export function canToggleMerge(workspace: ComparisonWorkspace): boolean {
  const { leftFile, rightFile } = workspace;
  return (
    workspace.inputStage === 'results' &&
    (workspace.mainTab === 'diff' || workspace.mainTab === 'merge') &&
    sideKind(leftFile) === 'text' &&
    sideKind(rightFile) === 'text' &&
    !isNativeSide(leftFile) &&
    !isNativeSide(rightFile) &&
    !isPatchPair(leftFile, rightFile)
  );
}

export function toggleMerge(workspace: ComparisonWorkspace): ComparisonWorkspace {
  if (!canToggleMerge(workspace)) return workspace;
  return setMode(workspace, workspace.mainTab === 'merge' ? 'diff' : 'merge');
}
