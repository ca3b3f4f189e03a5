// The diff view's user actions as command records: stepping between changes,
// opening the search and switching the view options. The view's buttons run
// them on its own target; the workspace lists them and binds their keys.

import type { Command } from '../../contract/command';
import { SEARCH_LABEL } from './diffTexts';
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
    id: next ? 'diff.next' : 'diff.previous',
    label: next ? '次の差分' : '前の差分',
    keywords: next ? ['次', '差分', '移動', 'next'] : ['前', '差分', '移動', 'previous'],
    shortcuts: [{ code: next ? 'ArrowDown' : 'ArrowUp', alt: true }],
    enabled: (t) => canStep(t.activeIndex, t.hunkCount, direction),
    perform: (t) => t.step(direction),
  };
}

type Flag =
  'unified' | 'showInlineDiff' | 'showWhitespace' | 'wrapLines' | 'changesOnly' | 'foldUnchanged';

const canChange = (t: DiffCommandTarget) => t.changeOptions !== null;
const setFlag = (t: DiffCommandTarget, flag: Flag, value: boolean) =>
  t.changeOptions?.({ ...t.options, [flag]: value });

/** "name: オン" or "name: オフ" for the state a toggle leaves. */
export function toggleAnnouncement(name: string, on: boolean): string {
  return `${name}: ${on ? 'オン' : 'オフ'}`;
}

function toggleCommand(
  flag: Flag,
  fields: Pick<DiffCommand, 'id' | 'label' | 'keywords' | 'currentLabel'> &
    Partial<Pick<DiffCommand, 'shortcuts'>>,
  announced?: string,
): DiffCommand {
  return {
    shortcuts: [],
    ...fields,
    enabled: canChange,
    perform: (t) => setFlag(t, flag, !t.options[flag]),
    ...(announced === undefined
      ? {}
      : { announce: (t: DiffCommandTarget) => toggleAnnouncement(announced, !t.options[flag]) }),
  };
}

export const previousChangeCommand = stepCommand('previous');
export const nextChangeCommand = stepCommand('next');

export const openSearchCommand: DiffCommand = {
  id: 'diff.search',
  label: SEARCH_LABEL,
  keywords: ['検索', '探す', 'find', 'search'],
  shortcuts: [{ code: 'KeyF', mod: true }],
  enabled: () => true,
  perform: (t) => t.openSearch(),
};

export const splitViewCommand: DiffCommand = {
  id: 'view.split',
  label: '左右表示',
  keywords: ['split', 'side by side', '並列'],
  shortcuts: [{ code: 'Digit1', alt: true }],
  announce: () => '左右表示',
  enabled: canChange,
  perform: (t) => setFlag(t, 'unified', false),
};

export const unifiedViewCommand: DiffCommand = {
  id: 'view.unified',
  label: '統合表示',
  keywords: ['unified', 'stacked', '統合'],
  shortcuts: [{ code: 'Digit2', alt: true }],
  announce: () => '統合表示',
  enabled: canChange,
  perform: (t) => setFlag(t, 'unified', true),
};

export const changesOnlyCommand = toggleCommand('changesOnly', {
  id: 'view.changes-only',
  label: '変更行のみ表示',
  currentLabel: (t) => (t.options.changesOnly ? 'すべての行を表示' : '変更行のみ表示'),
  keywords: ['changes only', 'hide unchanged', '変更行'],
});

export const inlineDiffCommand = toggleCommand(
  'showInlineDiff',
  {
    id: 'opt.inline',
    label: '文字単位のハイライトを切り替え',
    keywords: ['inline'],
    shortcuts: [{ code: 'KeyI', alt: true }],
  },
  '文字単位のハイライト',
);

export const showWhitespaceCommand = toggleCommand(
  'showWhitespace',
  {
    id: 'opt.ws-show',
    label: '空白文字の表示を切り替え',
    keywords: ['whitespace'],
    shortcuts: [{ code: 'KeyE', alt: true }],
  },
  '空白文字を表示',
);

export const toggleLayoutCommand: DiffCommand = {
  id: 'view.toggle-layout',
  label: '左右表示 / 統合表示を切り替え',
  keywords: ['layout', '切り替え'],
  shortcuts: [{ code: 'KeyU', alt: true }],
  enabled: canChange,
  perform: (t) => setFlag(t, 'unified', !t.options.unified),
  announce: (t) => (t.options.unified ? '左右表示' : '統合表示'),
};

export const foldCommand = toggleCommand('foldUnchanged', {
  id: 'view.fold',
  label: '変更なし部分の折りたたみを切替',
  keywords: ['fold', '折りたたみ'],
});

export const wrapLinesCommand = toggleCommand('wrapLines', {
  id: 'view.wrap',
  label: '折り返して表示を切り替え',
  keywords: ['wrap', '折り返し', '長い行'],
});

/** The view's commands in the order the command list shows them. */
export const DIFF_COMMANDS: readonly DiffCommand[] = [
  previousChangeCommand,
  nextChangeCommand,
  openSearchCommand,
  splitViewCommand,
  unifiedViewCommand,
  changesOnlyCommand,
  inlineDiffCommand,
  showWhitespaceCommand,
  wrapLinesCommand,
  foldCommand,
  toggleLayoutCommand,
];

/** The command a switch of the options bar runs when it is turned on or off. */
export function flagCommand(flag: Flag, on: boolean): DiffCommand {
  switch (flag) {
    case 'unified':
      return on ? unifiedViewCommand : splitViewCommand;
    case 'showInlineDiff':
      return inlineDiffCommand;
    case 'showWhitespace':
      return showWhitespaceCommand;
    case 'wrapLines':
      return wrapLinesCommand;
    case 'changesOnly':
      return changesOnlyCommand;
    case 'foldUnchanged':
      return foldCommand;
  }
}
