// What a tab is called in the tab bar, in its close button and in the side
// panel's context line.

import { TYPED_NAMES } from './inputFacts';
import type { ComparisonWorkspace, InputFile, Side } from './comparisonWorkspace';
import type { SessionTabsState } from './sessionTabs';

const NAME_JOINER = ' ↔ ';
const LABEL_MAX = 48;
const LABEL_CUT = 47;
/** How far into a pasted text its first non-blank line is looked for. */
const FIRST_LINE_SCAN = 64 * 1024;

/** A side that holds typed or pasted text still carries the placeholder name. */
function isTypedText(file: InputFile, side: Side): boolean {
  return (
    file.filename === TYPED_NAMES[side] &&
    file.sourceMetadata === undefined &&
    file.nativeSource === undefined &&
    file.edited !== true
  );
}

/**
 * The first non-blank line of a text, white space collapsed, cut to 47
 * characters and "…" when longer than 48; empty when the start is blank.
 */
export function firstLineLabel(text: string): string {
  const start = text.length > FIRST_LINE_SCAN ? text.slice(0, FIRST_LINE_SCAN) : text;
  for (const line of start.split('\n')) {
    const collapsed = line.replace(/\s+/g, ' ').trim();
    if (collapsed === '') continue;
    const chars = Array.from(collapsed);
    return chars.length > LABEL_MAX ? `${chars.slice(0, LABEL_CUT).join('')}…` : collapsed;
  }
  return '';
}

function sideName(workspace: ComparisonWorkspace, side: Side): string {
  const file = side === 'left' ? workspace.leftFile : workspace.rightFile;
  if (isTypedText(file, side)) {
    const line = firstLineLabel(file.content);
    if (line !== '') return line;
  }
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
