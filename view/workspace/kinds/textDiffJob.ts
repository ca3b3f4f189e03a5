// The request a tab's text pair hands the text diff.

import { textDiffEngine, type TextDiffRequest } from '../../text/worker/textDiffEngine';
import type { TextDiffResult } from '../../text/textDiffTypes';
import { hasInput, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import type { KindJob } from './comparisonKind';
import { comparedTexts } from './structuredTexts';
import { windowComparisonDefaults } from '../settings/comparisonDefaults';

/** Whether the tab looks for moved blocks: its own choice, else the setting. */
export function detectsMoves(workspace: ComparisonWorkspace): boolean {
  return workspace.detectMoves ?? windowComparisonDefaults().detectsMoves();
}

export function textDiffRequest(workspace: ComparisonWorkspace): TextDiffRequest | null {
  const { leftFile, rightFile } = workspace;
  if (!hasInput(leftFile) && !hasInput(rightFile)) return null;
  const texts = comparedTexts(workspace);
  return {
    leftText: texts.left,
    rightText: texts.right,
    ignoreWhitespace: workspace.ignoreWhitespace,
    profile: workspace.appliedProfile,
    runCounter: workspace.profileRun,
    ...(leftFile.edited === true || rightFile.edited === true ? { edited: true } : {}),
    detectMoves: detectsMoves(workspace),
  };
}

export const textDiffJob: KindJob<TextDiffRequest, TextDiffResult> = {
  engine: textDiffEngine,
  request: textDiffRequest,
};
