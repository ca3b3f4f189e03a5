// The actions on a tab's inputs as command records: swapping the sides and
// starting the comparison.

import type { Command } from '../../contract/command';
import { inputProblem, isLoading, showsIntake } from '../intake/inputProblem';
import { structuredFormatOf } from '../../text/structured/normalizeStructured';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { isNativeSide, sideKind } from '../model/inputFacts';
import { isPatchPair } from '../model/patchInput';
import type { WorkspaceController } from '../workspaceController';

/** The tab a workspace command acts on. */
export interface TabCommandTarget {
  readonly controller: WorkspaceController;
  readonly tabId: string;
  readonly workspace: ComparisonWorkspace;
}

export type TabCommand = Command<TabCommandTarget>;

export const swapSidesCommand: TabCommand = {
  id: 'file.swap',
  label: '変更前と変更後を入れ替え',
  keywords: ['入れ替え', '左右', '交換', 'swap'],
  shortcuts: [{ code: 'KeyS', alt: true }],
  enabled: (t) => showsIntake(t.workspace),
  perform: (t) => t.controller.swapFiles(t.tabId),
};

export const startComparisonCommand: TabCommand = {
  id: 'comparison.start',
  label: '比較する',
  keywords: ['比較', '開始', '差分', 'compare'],
  // Anywhere in the intake, the input fields included.
  shortcuts: [
    { code: 'Enter', mod: true, inTextFields: true },
    { code: 'NumpadEnter', mod: true, inTextFields: true },
  ],
  enabled: (t) =>
    showsIntake(t.workspace) && inputProblem(t.workspace) === null && !isLoading(t.workspace),
  perform: (t) => {
    t.controller.startComparison(t.tabId);
  },
};

export const STRUCTURED_OPTION = 'JSON / YAML のキー順を無視';

/** Two texts of the view, one of them named as JSON or YAML, on the results screen. */
function takesStructuredOption(w: ComparisonWorkspace): boolean {
  const texts = [w.leftFile, w.rightFile];
  return (
    !showsIntake(w) &&
    w.mainTab === 'diff' &&
    texts.every((f) => sideKind(f) === 'text' && !isNativeSide(f)) &&
    !isPatchPair(w.leftFile, w.rightFile) &&
    texts.some((f) => structuredFormatOf(f.filename) !== null)
  );
}

export const structuredOptionCommand: TabCommand = {
  id: 'view.structured',
  label: STRUCTURED_OPTION,
  keywords: ['JSON', 'YAML', 'キー', '並べ替え', '構造'],
  shortcuts: [{ code: 'KeyO', alt: true }],
  enabled: (t) => takesStructuredOption(t.workspace),
  perform: (t) => {
    const next = !t.workspace.structuredDiff;
    t.controller.setField(t.tabId, 'structuredDiff', next);
    if (!next) t.controller.setField(t.tabId, 'structuredErrors', { left: null, right: null });
  },
};

export const TAB_COMMANDS: readonly TabCommand[] = [
  startComparisonCommand,
  swapSidesCommand,
  structuredOptionCommand,
];
