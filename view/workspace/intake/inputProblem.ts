// What keeps the active tab from being compared, in the order the user
// should fix it, and the line the intake shows about it.

import { hasInput, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { KIND_NAMES } from '../model/fileKinds';
import { isNativeSide, sideKind } from '../model/inputFacts';
import { isPatchPair } from '../model/patchInput';

export const RECOVERY_PROBLEM = '履歴のファイルを左右それぞれ選び直してください';
export const STATUS_READY = '比較できます';
export const STATUS_LOADING = 'ファイルを読み込み中…';

export function kindsDiffer(workspace: ComparisonWorkspace): boolean {
  const { leftFile, rightFile } = workspace;
  return hasInput(leftFile) && hasInput(rightFile) && sideKind(leftFile) !== sideKind(rightFile);
}

export function inputProblem(workspace: ComparisonWorkspace): string | null {
  const { leftFile, rightFile } = workspace;
  if (workspace.pendingRecovery !== null) return RECOVERY_PROBLEM;
  if (isPatchPair(leftFile, rightFile)) return null;
  const left = hasInput(leftFile);
  const right = hasInput(rightFile);
  if (!left && !right) return '左右にテキストを入力するか、ファイルを選んでください';
  if (!left) return '変更前を入力してください';
  if (!right) return '変更後を入力してください';
  if (isNativeSide(leftFile) !== isNativeSide(rightFile)) {
    return '左右を同じ読込方式に揃えてください。大容量テキストは両側で選択してください。';
  }
  if (kindsDiffer(workspace)) {
    return `左は${KIND_NAMES[sideKind(leftFile)]}、右は${KIND_NAMES[sideKind(rightFile)]}です。両方を同じ種類のファイルに揃えてください。`;
  }
  return null;
}

export function isLoading(workspace: ComparisonWorkspace): boolean {
  return workspace.inputLoading.left || workspace.inputLoading.right;
}

export function intakeStatus(workspace: ComparisonWorkspace): string {
  if (isLoading(workspace)) return STATUS_LOADING;
  return inputProblem(workspace) ?? STATUS_READY;
}

/** The alert shown beside the slots when both sides hold inputs of different kinds. */
export function mismatchAlert(workspace: ComparisonWorkspace): string | null {
  if (!kindsDiffer(workspace)) return null;
  const left = KIND_NAMES[sideKind(workspace.leftFile)];
  const right = KIND_NAMES[sideKind(workspace.rightFile)];
  return `変更前は${left}、変更後は${right}です。同じ種類のファイル同士を比較してください。`;
}

/** The intake stays on screen while editing or while a problem remains. */
export function showsIntake(workspace: ComparisonWorkspace): boolean {
  if (workspace.mainTab !== 'diff' && workspace.mainTab !== 'merge') return false;
  return workspace.inputStage === 'editing' || inputProblem(workspace) !== null;
}
