// The diff view's user actions as command records: stepping between changes,
// opening the search and switching the view options. The view's buttons run
// them on its own target; the workspace lists them and binds their keys.

import type { Command } from '../../contract/command';
import { CHANGES_ONLY_LABEL, FOLD_UNCHANGED_LABEL, SEARCH_LABEL } from './diffTexts';
import { canStep, type StepDirection } from './navigation';
import type { DiffViewOptions } from './viewOptions';

/** What a diff view on screen offers its commands. */
export interface DiffCommandTarget {
  readonly activeIndex: number;
  readonly hunkCount: number;
  readonly step: (direction: StepDirection) => void;
  readonly openSearch: () => void;
  readonly options: DiffViewOptions;
  /** Null when the owner keeps the options fixed. */
  readonly changeOptions: ((options: DiffViewOptions) => void) | null;
}

export type DiffCommand = Command<DiffCommandTarget>;

function stepCommand(direction: StepDirection): DiffCommand {
  const next = direction === 'next';
  return {
    id: next ? 'diff.nextChange' : 'diff.previousChange',
    label: next ? '次の差分へジャンプ' : '前の差分へジャンプ',
    keywords: next ? ['次', '差分', '移動', 'next'] : ['前', '差分', '移動', 'previous'],
    shortcuts: [{ code: next ? 'ArrowDown' : 'ArrowUp', alt: true }],
    enabled: (t) => canStep(t.activeIndex, t.hunkCount, direction),
    perform: (t) => t.step(direction),
  };
}

type Flag = 'unified' | 'showInlineDiff' | 'showWhitespace' | 'changesOnly' | 'foldUnchanged';

function flagCommand(flag: Flag, id: string, label: string, keywords: string[]): DiffCommand {
  return {
    id,
    label,
    keywords,
    shortcuts: [],
    enabled: (t) => t.changeOptions !== null,
    perform: (t) => t.changeOptions?.({ ...t.options, [flag]: !t.options[flag] }),
  };
}

export const previousChangeCommand = stepCommand('previous');
export const nextChangeCommand = stepCommand('next');

export const openSearchCommand: DiffCommand = {
  id: 'diff.openSearch',
  label: SEARCH_LABEL,
  keywords: ['検索', '探す', 'find', 'search'],
  shortcuts: [{ code: 'KeyF', mod: true }],
  enabled: () => true,
  perform: (t) => t.openSearch(),
};

export const toggleUnifiedCommand = flagCommand(
  'unified',
  'diff.toggleUnified',
  '分割表示と統合表示を切り替え',
  ['統合表示', '分割表示', 'レイアウト', 'unified', 'split'],
);
export const toggleInlineDiffCommand = flagCommand(
  'showInlineDiff',
  'diff.toggleInlineDiff',
  '行内の差分の強調を切り替え',
  ['行内', '強調', 'inline'],
);
export const toggleWhitespaceCommand = flagCommand(
  'showWhitespace',
  'diff.toggleWhitespace',
  '空白文字の表示を切り替え',
  ['空白', 'whitespace'],
);
export const toggleChangesOnlyCommand = flagCommand(
  'changesOnly',
  'diff.toggleChangesOnly',
  `「${CHANGES_ONLY_LABEL}」を切り替え`,
  ['変更行', '絞り込み', 'changes'],
);
export const toggleFoldCommand = flagCommand(
  'foldUnchanged',
  'diff.toggleFold',
  `「${FOLD_UNCHANGED_LABEL}」を切り替え`,
  ['折りたたみ', '折りたたむ', 'fold'],
);

/** The view's commands in the order the command list shows them. */
export const DIFF_COMMANDS: readonly DiffCommand[] = [
  previousChangeCommand,
  nextChangeCommand,
  openSearchCommand,
  toggleUnifiedCommand,
  toggleInlineDiffCommand,
  toggleWhitespaceCommand,
  toggleChangesOnlyCommand,
  toggleFoldCommand,
];

/** The command behind each switch of the options bar. */
export const FLAG_COMMANDS: Readonly<Record<Flag, DiffCommand>> = {
  unified: toggleUnifiedCommand,
  showInlineDiff: toggleInlineDiffCommand,
  showWhitespace: toggleWhitespaceCommand,
  changesOnly: toggleChangesOnlyCommand,
  foldUnchanged: toggleFoldCommand,
};
