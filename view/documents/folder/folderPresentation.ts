// What the folder view shows of a result: the filters, the preview window of
// one side, and the outline for the side panels.

import type { FolderEntryStatus } from './folderTypes';

/** A row as the outline needs it: its relative path and its status. */
export interface FolderOutlineEntry {
  readonly name: string;
  readonly status: FolderEntryStatus;
}

export type FolderFilter = 'all' | FolderEntryStatus;

export const FILTERS: readonly { readonly id: FolderFilter; readonly label: string }[] = [
  { id: 'all', label: 'すべて' },
  { id: 'different', label: '差分' },
  { id: 'left-only', label: '左のみ' },
  { id: 'right-only', label: '右のみ' },
  { id: 'same', label: '同一' },
];

export const PREVIEW_LINES = 28;
export const PREVIEW_MAX_CHARS = 3200;
export const PREVIEW_TRUNCATED_NOTE =
  'プレビューは一部のみ表示しています。必要なら下のボタンからファイル比較に切り替えてください。';

export type SidePreview =
  | { readonly kind: 'absent'; readonly message: string }
  | {
      readonly kind: 'text';
      readonly range: string;
      readonly text: string;
      readonly truncated: boolean;
    };

export function sidePreview(
  content: string | undefined,
  side: 'left' | 'right',
  start: number,
): SidePreview {
  if (content === undefined) {
    return {
      kind: 'absent',
      message: side === 'left' ? '左側には存在しません。' : '右側には存在しません。',
    };
  }
  const lines = content === '' ? [] : content.split('\n');
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  const n = lines.length;
  if (n === 0) return { kind: 'text', range: '0-0 / 0 行', text: '', truncated: false };
  const s = Math.min(Math.max(start, 1), n);
  const first = Math.max(1, s - 4);
  const last = Math.min(n, first + PREVIEW_LINES - 1);
  let text = lines.slice(first - 1, last).join('\n');
  let cut = false;
  if (text.length > PREVIEW_MAX_CHARS) {
    text = `${text.slice(0, PREVIEW_MAX_CHARS)}\n…`;
    cut = true;
  }
  return {
    kind: 'text',
    range: `${first}-${last} / ${n} 行`,
    text,
    truncated: cut || first > 1 || last < n,
  };
}

export interface FolderOutlineItem {
  readonly id: string;
  readonly label: string;
  readonly kind: 'file' | 'folder';
  readonly status: string;
  readonly detail?: string;
  readonly navigable: boolean;
  readonly location?: { readonly type: 'file'; readonly name: string };
  readonly children?: FolderOutlineItem[];
}

const OUTLINE_STATUS: Readonly<Record<FolderEntryStatus, string>> = {
  different: 'modified',
  same: 'same',
  'left-only': 'removed',
  'right-only': 'added',
};

/** Items grouped into folder nodes by the "/"-separated components of their labels. */
export function folderOutline(entries: readonly FolderOutlineEntry[]): FolderOutlineItem[] {
  const items: FolderOutlineItem[] = entries.map((e) => ({
    id: `file:${e.name}`,
    label: e.name,
    kind: 'file',
    status: OUTLINE_STATUS[e.status],
    navigable: true,
    location: { type: 'file', name: e.name },
  }));
  const roots: FolderOutlineItem[] = [];
  const groups = new Map<string, FolderOutlineItem & { children: FolderOutlineItem[] }>();
  for (const item of items) {
    const parts = item.label.split('/');
    let siblings = roots;
    for (let i = 1; i < parts.length; i++) {
      const prefix = parts.slice(0, i).join('/');
      let group = groups.get(prefix);
      if (group === undefined) {
        group = {
          id: `group:${prefix}`,
          label: parts[i - 1]!,
          kind: 'folder',
          status: 'same',
          navigable: false,
          children: [],
        };
        groups.set(prefix, group);
        siblings.push(group);
      }
      siblings = group.children;
    }
    siblings.push(item);
  }
  return roots;
}
