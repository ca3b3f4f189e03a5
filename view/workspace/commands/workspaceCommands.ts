// The actions on a tab's inputs as command records: swapping the sides and
// starting the comparison.

import type { Command } from '../../contract/command';
import { inputProblem, isLoading, showsIntake } from '../intake/inputProblem';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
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

export const TAB_COMMANDS: readonly TabCommand[] = [startComparisonCommand, swapSidesCommand];
