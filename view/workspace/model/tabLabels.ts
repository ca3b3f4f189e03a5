// What a tab is called in the tab bar, in its close button and in the side
// panel's context line.

import { looksLikePatch } from '../../text/patch/patchDetection';
import { patchTitle } from '../../text/patch/patchTitle';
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
    // A pasted patch is called by the files it changes, not by its first header line.
    const title = looksLikePatch(file) ? patchTitle(file.content) : null;
    if (title !== null) return title;
    const line = firstLineLabel(file.content);
    if (line !== '') return line;
  }
  const expected = workspace.pendingRecovery?.[side].expected.name ?? '';
  return (file.filename || expected).trim();
}

/**
 * The names a tab's label is made of: one, or the two sides'. The tab bar
 * shortens each from its start, so the file names at their ends stay
 * readable when many tabs share the bar.
 */
export function tabLabelParts(state: SessionTabsState, tabId: string): readonly string[] {
  const tab = state.tabs.find((t) => t.id === tabId);
  if (!tab) return [];
  const { workspace } = tab;
  if (workspace.mainTab === 'folder') return ['フォルダ比較'];
  if (workspace.mainTab === 'git') return ['Git の変更'];
  const left = sideName(workspace, 'left');
  const right = sideName(workspace, 'right');
  if (left === '' && right === '') {
    return [`新しい比較 ${state.usedTabIds.indexOf(tabId) + 1}`];
  }
  if (left === '' || right === '' || left === right) return [left || right];
  return [left, right];
}

/** The number of a new comparison follows its id's place in the window's history. */
export function tabLabel(state: SessionTabsState, tabId: string): string {
  return tabLabelParts(state, tabId).join(NAME_JOINER);
}

/**
 * The part of each name that tells it apart from the others. A name stays
 * as it is unless another name ends in the same file name; then it is cut to
 * the fewest trailing path segments that no other name has ("…/src/a.c",
 * "…/test/a.c"). Equal names stay equal: they name the same file.
 */
export function distinctNames(names: readonly string[]): string[] {
  const segments = names.map((n) => n.split('/'));
  const tail = (parts: readonly string[], count: number) => parts.slice(-count).join('/');
  const clashes = (i: number, count: number) =>
    segments.some(
      (other, j) =>
        j !== i && names[j] !== names[i] && tail(other, count) === tail(segments[i] ?? [], count),
    );
  return segments.map((parts, i) => {
    const name = names[i] ?? '';
    if (!clashes(i, 1)) return name;
    for (let count = 2; count < parts.length; count += 1) {
      if (!clashes(i, count)) return `…/${tail(parts, count)}`;
    }
    return name;
  });
}

/**
 * The labels the tab bar shows: each side's name cut to what tells it apart
 * from the same side of the other tabs ("…/src/a.c", "…/test/a.c"); the full
 * label stays the tab's title and accessible name.
 */
export function shownTabLabels(state: SessionTabsState): Map<string, string> {
  const parts = state.tabs.map((t) => tabLabelParts(state, t.id));
  const column = (k: number) => parts.map((p) => (p.length > 1 ? p[k] : p[0]) ?? '');
  const [lefts, rights] = [distinctNames(column(0)), distinctNames(column(1))];
  return new Map(
    state.tabs.map((t, i) => {
      const p = parts[i] ?? [];
      if (p.length < 2) return [t.id, p.length === 0 ? '' : (lefts[i] ?? '')];
      // Tabs that share their left side differ on the right: that comes first,
      // where a narrow tab still shows it.
      const sharedLeft = parts.some(
        (q, j) => j !== i && q.length > 1 && q[0] === p[0] && q[1] !== p[1],
      );
      if (sharedLeft) return [t.id, `…${NAME_JOINER}${rights[i] ?? ''}`];
      return [t.id, `${lefts[i] ?? ''}${NAME_JOINER}${rights[i] ?? ''}`];
    }),
  );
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
