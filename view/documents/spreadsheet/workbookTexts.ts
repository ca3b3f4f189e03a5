// What the spreadsheet comparison says about a workbook, a sheet and a cell.

import { formatCount as n } from './cellNames';
import type { CellDiff, SheetDiff, WorkbookDiff } from './workbookDiffTypes';

export function workbookSummary(diff: WorkbookDiff): string {
  let text: string;
  if (diff.totalMismatched === 0) {
    if (diff.sheetsWithMergesOnly === 0 && diff.sheetsTooLarge === 0) return '全シート一致';
    text =
      diff.sheetsWithMergesOnly > 0
        ? `セル差分なし(結合範囲は ${n(diff.sheetsWithMergesOnly)} シートで異なる)`
        : 'セル差分なし';
  } else {
    text = `${n(diff.totalMismatched)} / ${n(diff.totalCells)} セル差分`;
    if (diff.sheetsWithMergesOnly > 0) {
      text += ` · 結合範囲差分 ${n(diff.sheetsWithMergesOnly)} シート`;
    }
  }
  if (diff.sheetsTooLarge > 0) text += ` · ${n(diff.sheetsTooLarge)} シートは大きすぎて未比較`;
  return text;
}

export function sheetTooltip(sheet: SheetDiff): string {
  const state = (() => {
    switch (sheet.status) {
      case 'same':
        return '差分なし';
      case 'different':
        if (sheet.mismatched === 0) return 'セル差分なし(結合範囲のみ異なる)';
        return `${n(sheet.mismatched)} セル差分${sheet.mergesDiffer ? '(結合範囲も異なる)' : ''}`;
      case 'left-only':
        return '左ファイルにのみ存在';
      case 'right-only':
        return '右ファイルにのみ存在';
      case 'too-large':
        return `${n(sheet.numRows)}×${n(sheet.numCols)} は大きすぎるため未比較`;
    }
  })();
  const name = sheet.rightName === undefined ? sheet.name : `${sheet.name} / ${sheet.rightName}`;
  return `${name}: ${state}`;
}

/** The tab's badge, or null for a sheet without differences. */
export function sheetBadge(sheet: SheetDiff): string | null {
  switch (sheet.status) {
    case 'same':
      return null;
    case 'different':
      return sheet.mismatched === 0 ? '結合のみ' : n(sheet.mismatched);
    case 'left-only':
      return '左のみ';
    case 'right-only':
      return '右のみ';
    case 'too-large':
      return '未比較';
  }
}

export function cellTooltip(cell: CellDiff): string {
  switch (cell.status) {
    case 'same':
      return cell.right;
    case 'modified':
      return `左: ${cell.left}\n右: ${cell.right}`;
    case 'added':
      return `追加: ${cell.right}`;
    case 'removed':
      return `削除: ${cell.left}`;
  }
}

export const TOO_LARGE_TITLE = 'シートが大きすぎて比較できません';
export const tooLargeDetail = (sheet: SheetDiff) =>
  `${n(sheet.numRows)} 行 × ${n(sheet.numCols)} 列。ブラウザのメモリを保護するため、500,000 セルを超えるシートは比較していません。`;
export const EMPTY_SHEET = '（空のシート）';
/** Said over the grid of two differently named sheets compared as one. */
export const sheetNamesDifferBanner = (sheet: SheetDiff) =>
  sheet.rightName === undefined
    ? null
    : `シート名が異なります（${sheet.name} / ${sheet.rightName}）`;

export const MERGES_DIFFER_BANNER =
  '左右で結合セルの構成が異なります。結合は解除して個別セルで表示しています。';
