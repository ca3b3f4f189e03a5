// What the patch view publishes for the side panels: one node per file with
// the file's hunks below it, and a summary of the lines the patch adds and
// removes.

import { computeHunks } from '../presentation/hunks';
import type { ParsedPatch, PatchFile, PatchFileStatus } from './patchTypes';

export const PATCH_OUTLINE_UNIT = 'ファイル・差分';

export const STATUS_LABELS: Readonly<Record<PatchFileStatus, string>> = {
  modified: '変更',
  added: '追加',
  deleted: '削除',
  renamed: 'リネーム',
  copied: 'コピー',
  binary: 'バイナリ',
};

type OutlineStatus = 'added' | 'removed' | 'modified';

const OUTLINE_STATUS: Readonly<Record<PatchFileStatus, OutlineStatus>> = {
  modified: 'modified',
  added: 'added',
  deleted: 'removed',
  renamed: 'modified',
  copied: 'added',
  binary: 'modified',
};

export interface PatchHunkNode {
  readonly id: string;
  readonly label: string;
  readonly detail: string;
  readonly status: OutlineStatus;
  readonly count: number;
  readonly kind: 'change';
  readonly location: {
    readonly type: 'line';
    readonly side: 'left' | 'right';
    readonly line: number;
  };
}

export interface PatchFileNode {
  readonly id: string;
  readonly label: string;
  readonly kind: 'file';
  readonly status: OutlineStatus;
  readonly availability: 'unchecked' | 'partial';
  readonly detail: string;
  readonly count: number;
  readonly children: readonly PatchHunkNode[];
}

export interface PatchOutline {
  readonly unit: string;
  readonly nodes: readonly PatchFileNode[];
  readonly revision: number;
  readonly activeId: string | null;
  readonly note: null;
}

/** The id of a hunk node: the file's id, "#", and the hunk's id in the file's rows. */
export const hunkNodeId = (fileId: string, hunkId: string) => `${fileId}#${hunkId}`;

function hunkNodes(file: PatchFile): PatchHunkNode[] {
  const rows = file.diff.lines;
  return computeHunks(rows).map((hunk) => {
    const first = rows[hunk.start]!;
    const onLeft = first.type === 'removed';
    return {
      id: hunkNodeId(file.id, hunk.id),
      label: hunk.label,
      detail: hunk.detail,
      status: hunk.status,
      count: hunk.count,
      kind: 'change',
      location: {
        type: 'line',
        side: onLeft ? 'left' : 'right',
        line: (onLeft ? first.leftLineNo : first.rightLineNo) ?? 1,
      },
    };
  });
}

export function fileNode(file: PatchFile): PatchFileNode {
  return {
    id: file.id,
    label: file.displayPath,
    kind: 'file',
    status: OUTLINE_STATUS[file.status],
    availability: file.isBinary ? 'unchecked' : 'partial',
    detail: file.isBinary ? 'パッチに本文がないため未検査' : 'パッチに含まれる行を比較',
    count: file.added + file.removed,
    children: file.isBinary ? [] : hunkNodes(file),
  };
}

export function buildPatchOutline(
  patch: ParsedPatch,
  revision: number,
  activeId: string | null,
): PatchOutline {
  return {
    unit: PATCH_OUTLINE_UNIT,
    nodes: patch.files.map(fileNode),
    revision,
    activeId,
    note: null,
  };
}

export interface PatchSummary {
  readonly added: number;
  readonly removed: number;
  readonly modified: number;
  readonly unit: string;
}

export function patchSummary(patch: ParsedPatch): PatchSummary {
  return {
    added: patch.totals.added,
    removed: patch.totals.removed,
    modified: 0,
    unit: `行 · ${patch.totals.files} ファイル`,
  };
}

/** The file a node id belongs to, and the hunk node when it is one. */
export function findOutlineTarget(
  outline: PatchOutline,
  id: string,
): { readonly fileIndex: number; readonly hunk: PatchHunkNode | null } | null {
  for (let i = 0; i < outline.nodes.length; i++) {
    const node = outline.nodes[i]!;
    if (node.id === id) return { fileIndex: i, hunk: null };
    const hunk = node.children.find((child) => child.id === id);
    if (hunk !== undefined) return { fileIndex: i, hunk };
  }
  return null;
}
