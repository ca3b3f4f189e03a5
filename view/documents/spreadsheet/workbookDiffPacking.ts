// The comparison as it crosses from the worker to the page. Half a million
// cell objects take longer to copy between threads than to compute, so the
// worker sends each sheet's cell statuses as one byte array (moved, not
// copied) and the page puts the cells back together from the two workbook
// documents it already holds.

import type { SheetData, WorkbookDocument } from './workbookDocument';
import type { CellDiff, CellStatus, SheetDiff, WorkbookDiff } from './workbookDiffTypes';

const STATUS_CODES: readonly CellStatus[] = ['same', 'added', 'removed', 'modified'];
const CODE_OF: Readonly<Record<CellStatus, number>> = {
  same: 0,
  added: 1,
  removed: 2,
  modified: 3,
};

export type PackedSheetDiff = Omit<SheetDiff, 'rows'> & { readonly statuses: Uint8Array };

export interface PackedWorkbookDiff extends Omit<WorkbookDiff, 'sheets'> {
  readonly sheets: readonly PackedSheetDiff[];
}

export function packWorkbookDiff(diff: WorkbookDiff): PackedWorkbookDiff {
  return {
    ...diff,
    sheets: diff.sheets.map(({ rows, ...sheet }) => {
      const statuses = new Uint8Array(rows.length * sheet.numCols);
      rows.forEach((row, r) =>
        row.forEach((cell, c) => (statuses[r * sheet.numCols + c] = CODE_OF[cell.status])),
      );
      return { ...sheet, statuses };
    }),
  };
}

/** The byte arrays to move along with the packed result. */
export const packedBuffers = (packed: PackedWorkbookDiff | null): ArrayBuffer[] =>
  packed === null ? [] : packed.sheets.map((s) => s.statuses.buffer as ArrayBuffer);

export class WorkbookUnpackError extends Error {
  override readonly name = 'WorkbookUnpackError';
}

function lastByName(document: WorkbookDocument): Map<string, SheetData> {
  return new Map(document.sheets.map((s) => [s.name, s]));
}

/**
 * The full comparison from the packed one and the two documents it was made
 * of. Throws when a status does not agree with the texts, which means the
 * documents are not the ones the worker compared.
 */
export function unpackWorkbookDiff(
  packed: PackedWorkbookDiff,
  left: WorkbookDocument,
  right: WorkbookDocument,
): WorkbookDiff {
  const leftSheets = lastByName(left);
  const rightSheets = lastByName(right);
  const sheets = packed.sheets.map(({ statuses, ...sheet }): SheetDiff => {
    if (sheet.status === 'too-large') return { ...sheet, rows: [] };
    const l = sheet.status === 'right-only' ? undefined : leftSheets.get(sheet.name);
    const r =
      sheet.status === 'left-only' ? undefined : rightSheets.get(sheet.rightName ?? sheet.name);
    const oneSided = sheet.status === 'left-only' || sheet.status === 'right-only';
    if ((sheet.status !== 'right-only' && !l) || (sheet.status !== 'left-only' && !r)) {
      throw new WorkbookUnpackError(`sheet ${sheet.name} is missing from the documents`);
    }
    const rows: CellDiff[][] = new Array(sheet.numRows);
    for (let g = 0; g < sheet.numRows; g++) {
      const sources = sheet.rowSources?.[g];
      const leftRow = l?.rows[sources ? (sources.left ?? -1) : g];
      const rightRow = r?.rows[sources ? (sources.right ?? -1) : g];
      const row = new Array<CellDiff>(sheet.numCols);
      for (let c = 0; c < sheet.numCols; c++) {
        const status = STATUS_CODES[statuses[g * sheet.numCols + c]!];
        const L = leftRow?.[c] ?? '';
        const R = rightRow?.[c] ?? '';
        const derived = L === R ? 'same' : L === '' ? 'added' : R === '' ? 'removed' : 'modified';
        if (status === undefined || (!oneSided && status !== derived)) {
          throw new WorkbookUnpackError(`cell ${g},${c} of ${sheet.name} disagrees with the texts`);
        }
        row[c] = { left: L, right: R, status };
      }
      rows[g] = row;
    }
    return { ...sheet, rows };
  });
  return { ...packed, sheets };
}
