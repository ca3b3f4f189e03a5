// When the intake shows a diff of the two texts while they are typed, and
// what its header says.

import { hasInput, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { isEditableText } from '../model/inputFacts';
import { inputProblem, isLoading } from './inputProblem';
import { groupDigits } from '../../contract/numberText';

export const PREVIEW_CHARACTER_LIMIT = 1_000_000;
export const PREVIEW_QUIET_MS = 300;

export type PreviewEligibility =
  | { readonly kind: 'none' }
  | { readonly kind: 'too-large'; readonly message: string }
  | { readonly kind: 'live'; readonly leftText: string; readonly rightText: string };

export function previewEligibility(workspace: ComparisonWorkspace): PreviewEligibility {
  const { leftFile, rightFile } = workspace;
  if (
    !isEditableText(leftFile) ||
    !isEditableText(rightFile) ||
    !hasInput(leftFile) ||
    !hasInput(rightFile) ||
    inputProblem(workspace) !== null ||
    isLoading(workspace) ||
    workspace.pendingRecovery !== null
  ) {
    return { kind: 'none' };
  }
  const total = leftFile.content.length + rightFile.content.length;
  if (total > PREVIEW_CHARACTER_LIMIT) {
    return {
      kind: 'too-large',
      message: `${groupDigits(total)} 文字は「比較する」で比較します`,
    };
  }
  return { kind: 'live', leftText: leftFile.content, rightText: rightFile.content };
}

export interface PreviewCounts {
  readonly added: number;
  readonly removed: number;
  readonly modified: number;
}

export type PreviewPhase = 'waiting' | 'computing' | 'failed' | 'done';

export function previewHeaderText(phase: PreviewPhase, counts: PreviewCounts | null): string {
  switch (phase) {
    case 'waiting':
      return '入力が止まると更新します';
    case 'computing':
      return '計算しています…';
    case 'failed':
      return '計算に失敗しました';
    case 'done':
      if (!counts || counts.added + counts.removed + counts.modified === 0) return '差分なし';
      return `+${counts.added} −${counts.removed} ~${counts.modified}`;
  }
}
