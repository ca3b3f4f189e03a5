// The outline, navigation and summary the spreadsheet comparison publishes
// for the side panels.

import { cellName, formatCount } from './cellNames';
import type { SheetDiff, WorkbookDiff } from './workbookDiffTypes';

export interface WorkbookOutlineItem {
  readonly id: string;
  readonly kind: 'sheet' | 'change';
  readonly label: string;
  readonly status: string;
  readonly detail: string;
  readonly availability?: 'compared' | 'unchecked';
  readonly navigable?: boolean;
  readonly location?: { readonly type: 'cell'; readonly value: string };
  readonly children?: readonly WorkbookOutlineItem[];
}

export const sheetItemId = (name: string) => `sheet:${encodeURIComponent(name)}`;
export const cellItemId = (name: string, row: number, column: number) =>
  `${sheetItemId(name)}:cell:${row}:${column}`;

/** The row number a grid row shows: its own, or with aligned rows the right's (else the left's). */
export function sourceRowNumber(sheet: SheetDiff, row: number): number {
  const sources = sheet.rowSources?.[row];
  if (sources === undefined) return row;
  return sources.right ?? sources.left ?? row;
}

function sheetStatus(sheet: SheetDiff): string {
  switch (sheet.status) {
    case 'same':
      return 'same';
    case 'left-only':
      return 'removed';
    case 'right-only':
      return 'added';
    default:
      return 'modified';
  }
}

function sheetDetail(sheet: SheetDiff): string {
  switch (sheet.status) {
    case 'different':
      return sheet.mismatched === 0 ? '結合のみ' : `${formatCount(sheet.mismatched)} セル`;
    case 'left-only':
      return '変更前のみ';
    case 'right-only':
      return '変更後のみ';
    case 'too-large':
      return '未比較';
    default:
      return '';
  }
}

export function workbookOutline(diff: WorkbookDiff): readonly WorkbookOutlineItem[] {
  return diff.sheets.map((sheet) => {
    const covered = new Set(sheet.merges.covered);
    const children: WorkbookOutlineItem[] = [];
    sheet.rows.forEach((row, r) =>
      row.forEach((cell, c) => {
        if (cell.status === 'same') return;
        const inMerge = covered.has(`${r},${c}`);
        const name = cellName(sourceRowNumber(sheet, r), c);
        children.push({
          id: cellItemId(sheet.name, r, c),
          kind: 'change',
          label: name,
          status: cell.status,
          detail:
            `変更前: ${cell.left} → 変更後: ${cell.right}` +
            (inMerge ? '（結合セル内のため、このセル単独には移動できません）' : ''),
          navigable: !inMerge,
          location: { type: 'cell', value: `${sheet.name}!${name}` },
        });
      }),
    );
    return {
      id: sheetItemId(sheet.name),
      kind: 'sheet',
      // Two sheets of other names compared as one are listed under both.
      label: sheet.rightName === undefined ? sheet.name : `${sheet.name} / ${sheet.rightName}`,
      status: sheetStatus(sheet),
      availability: sheet.status === 'too-large' ? 'unchecked' : 'compared',
      detail: sheetDetail(sheet),
      children,
    };
  });
}

export function outlineNote(diff: WorkbookDiff): string | null {
  return diff.sheetsTooLarge > 0
    ? `${formatCount(diff.sheetsTooLarge)} シートは大きすぎるため比較していません。`
    : null;
}

/** Positions of the sheets with differences, and where the shown sheet stands among them. */
export function sheetNavigation(diff: WorkbookDiff, shown: number) {
  const changed = diff.sheets.flatMap((s, i) => (s.status === 'same' ? [] : [i]));
  const index = changed.indexOf(shown);
  return {
    count: changed.length,
    index: index < 0 ? null : index,
    next: changed.find((i) => i > shown) ?? changed[changed.length - 1] ?? null,
    previous: [...changed].reverse().find((i) => i < shown) ?? changed[0] ?? null,
  };
}
