// Clearing a tab's comparison. Typed texts and ordinary files can be put
// back; native handles and temporary media URLs are released at once, so
// no undo is offered for them.

import {
  EMPTY_INPUT,
  hasInput,
  type ComparisonWorkspace,
  type InputFile,
} from './comparisonWorkspace';

export const CLEARED_TITLE = '比較をクリアしました';
export const CLEARED_NATIVE =
  'Vantorのファイルハンドルを解放しました。再度選択すると比較できます。';
export const CLEARED_MEDIA = '一時メディアURLを解放しました。再度選択すると比較できます。';
export const CLEARED_RESET = '左右のファイル・タブ・構造化エラーをリセットしました。';

/** What "元に戻す" puts back. */
export type ClearUndo = Pick<
  ComparisonWorkspace,
  | 'leftFile'
  | 'rightFile'
  | 'baseFile'
  | 'pdfSources'
  | 'mainTab'
  | 'cameFromFolder'
  | 'folderEverOpened'
  | 'structuredErrors'
  | 'pendingRecovery'
  | 'inputStage'
>;

export interface ClearOutcome {
  readonly workspace: ComparisonWorkspace;
  /** Null when there was nothing to clear. */
  readonly notice: { readonly description: string; readonly undo: ClearUndo | null } | null;
}

const holdsNative = (f: InputFile) => f.nativeSource !== undefined;
const holdsMedia = (f: InputFile) => f.content.startsWith('blob:');

export function clearComparison(workspace: ComparisonWorkspace): ClearOutcome {
  const { leftFile, rightFile, baseFile } = workspace;
  const hadSomething =
    hasInput(leftFile) ||
    hasInput(rightFile) ||
    hasInput(baseFile) ||
    workspace.pendingRecovery !== null;
  const cleared: ComparisonWorkspace = {
    ...workspace,
    inputUndo: null,
    inputStage: 'editing',
    leftFile: EMPTY_INPUT,
    rightFile: EMPTY_INPUT,
    baseFile: EMPTY_INPUT,
    pdfSources: { left: null, right: null },
    excelComparisonStatus: null,
    mainTab: 'diff',
    cameFromFolder: false,
    folderEverOpened: false,
    structuredErrors: { left: null, right: null },
    pendingRecovery: null,
  };
  if (!hadSomething) return { workspace: cleared, notice: null };
  if (holdsNative(leftFile) || holdsNative(rightFile)) {
    return { workspace: cleared, notice: { description: CLEARED_NATIVE, undo: null } };
  }
  if (holdsMedia(leftFile) || holdsMedia(rightFile)) {
    return { workspace: cleared, notice: { description: CLEARED_MEDIA, undo: null } };
  }
  const undo: ClearUndo = {
    leftFile,
    rightFile,
    baseFile,
    pdfSources: workspace.pdfSources,
    mainTab: workspace.mainTab,
    cameFromFolder: workspace.cameFromFolder,
    folderEverOpened: workspace.folderEverOpened,
    structuredErrors: workspace.structuredErrors,
    pendingRecovery: workspace.pendingRecovery,
    inputStage: workspace.inputStage,
  };
  return { workspace: cleared, notice: { description: CLEARED_RESET, undo } };
}

export function restoreCleared(
  workspace: ComparisonWorkspace,
  undo: ClearUndo,
): ComparisonWorkspace {
  return { ...workspace, ...undo };
}
