// Fixed texts of the diff view, and the few that carry numbers.

import type { LineEndingKind } from '../textDiffTypes';
import type { Side } from './diffSides';

export const EMPTY_TITLE = '比較するファイルがありません';
export const EMPTY_DESCRIPTION =
  '左右の入力欄にファイルをドラッグ&ドロップするか、テキストを直接貼り付けてください。';
export const LINE_ENDING_NOTE = '改行コードの違いは件数に含めていません。';

export const PREVIOUS_HUNK_TITLE = '前の差分 (Alt+↑)';
export const NEXT_HUNK_TITLE = '次の差分 (Alt+↓)';
export const PREVIOUS_HUNK_LABEL = '前の差分へジャンプ';
export const NEXT_HUNK_LABEL = '次の差分へジャンプ';

export const SEARCH_LABEL = '差分内を検索';
export const SEARCH_PREVIOUS = '前の一致 (Shift+Enter)';
export const SEARCH_NEXT = '次の一致 (Enter)';
export const SEARCH_CLOSE = '検索を閉じる (Esc)';
export const SEARCH_CASE_SENSITIVE = '大文字小文字を区別';

export const CHANGES_ONLY_LABEL = '変更行のみ';
export const FOLD_UNCHANGED_LABEL = '変更のない行を折りたたむ';

export function identicalBannerText(rowCount: number): string {
  return `完全一致（${rowCount} 行）— 左右のファイルに差分はありません`;
}

const EOL_LABELS: Readonly<Record<LineEndingKind, string>> = {
  lf: 'LF',
  crlf: 'CRLF',
  mixed: '混在',
  none: '改行なし',
};

export function lineEndingLabel(kind: LineEndingKind): string {
  return EOL_LABELS[kind];
}

export function lineEndingsDiffer(left: LineEndingKind, right: LineEndingKind): boolean {
  return left !== right;
}

/** Null when both sides end their lines alike. */
export function lineEndingBannerText(left: LineEndingKind, right: LineEndingKind): string | null {
  if (!lineEndingsDiffer(left, right)) return null;
  return `改行コードが異なります（左: ${lineEndingLabel(left)} / 右: ${lineEndingLabel(right)}）。本文の差分件数には含めません。`;
}

export function foldRowText(rowCount: number, expanded: boolean): string {
  return `${expanded ? '−' : '+'} ${rowCount} 行の変更なし部分を${expanded ? '折りたたむ' : '展開'}`;
}

/** The pane comes first so that a screen reader tells the two panes' fold rows apart. */
export function foldRowLabel(pane: Side | null, rowCount: number, expanded: boolean): string {
  const action = `${rowCount} 行の変更なし部分を${expanded ? '折りたたむ' : '展開'}`;
  return pane === null ? action : `${pane === 'left' ? '左' : '右'} ${action}`;
}

export function comparisonNodeLabel(leftName: string, rightName: string): string {
  return `${leftName.trim() || '変更前'} ↔ ${rightName.trim() || '変更後'}`;
}
