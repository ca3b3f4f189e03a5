// The spreadsheet comparison as a per-tab engine: what a tab asks of the
// `excel-diff` worker and how its answer is checked before it is shown.

import type { TabJobEngineParts } from '../../contract';
import type { WorkbookDiffPayload } from './workbookDiffJob';
import type { PackedSheetDiff, PackedWorkbookDiff } from './workbookDiffPacking';

export const EXCEL_DIFF_TIMEOUT_MS = 120000;
export const MALFORMED_RESULT = 'excel diff result is malformed';

export type WorkbookDiffRequest = Required<WorkbookDiffPayload>;

const SHEET_STATUSES = new Set(['same', 'different', 'left-only', 'right-only', 'too-large']);
const isCount = (n: unknown): n is number => Number.isInteger(n) && (n as number) >= 0;
const isSizeList = (list: unknown, length: number) =>
  Array.isArray(list) &&
  list.length === length &&
  list.every((x) => x === null || (typeof x === 'number' && Number.isFinite(x)));

function checkSheet(value: unknown): boolean {
  if (typeof value !== 'object' || value === null) return false;
  const s = value as Record<string, unknown> & Partial<PackedSheetDiff>;
  if (typeof s.name !== 'string' || !SHEET_STATUSES.has(s.status as string)) return false;
  if (s.rightName !== undefined && typeof s.rightName !== 'string') return false;
  if (!isCount(s.numRows) || !isCount(s.numCols) || !isCount(s.mismatched)) return false;
  if (typeof s.mergesDiffer !== 'boolean' || !(s.statuses instanceof Uint8Array)) return false;
  const merges = s.merges as Record<string, unknown> | undefined;
  if (typeof merges?.mergeHeads !== 'object' || merges.mergeHeads === null) return false;
  if (!Array.isArray(merges.covered)) return false;
  if (
    s.rowSources !== undefined &&
    (!Array.isArray(s.rowSources) || s.rowSources.length !== s.numRows)
  ) {
    return false;
  }
  if (s.status === 'too-large') return s.statuses.length === 0 && s.mismatched === 0;
  if (s.statuses.length !== s.numRows * s.numCols) return false;
  if (!isSizeList(s.cols, s.numCols) || !isSizeList(s.rowHeights, s.numRows)) return false;
  let changed = 0;
  for (const code of s.statuses) {
    if (code > 3) return false;
    if (code !== 0) changed++;
  }
  // One-sided sheets count only their non-empty cells.
  return s.status === 'left-only' || s.status === 'right-only'
    ? changed >= s.mismatched
    : changed === s.mismatched;
}

/** Checks the whole result: null (documents not readable) or a packed workbook comparison. */
export function readWorkbookDiffResult(value: unknown): PackedWorkbookDiff | null {
  if (value === null) return null;
  const fail = () => {
    throw new TypeError(MALFORMED_RESULT);
  };
  if (typeof value !== 'object') fail();
  const d = value as Record<string, unknown>;
  if (!Array.isArray(d.sheets) || typeof d.totalMismatched !== 'number') fail();
  if (typeof d.totalCells !== 'number') fail();
  const sheets = d.sheets as unknown[];
  if (!sheets.every(checkSheet)) fail();
  const total = (sheets as PackedSheetDiff[]).reduce((sum, s) => sum + s.mismatched, 0);
  if (total !== d.totalMismatched) fail();
  return value as PackedWorkbookDiff;
}

/** The engine but its worker, which `view/workers` hands to it. */
export const workbookDiffEngineParts: TabJobEngineParts<
  WorkbookDiffRequest,
  PackedWorkbookDiff | null
> = {
  kind: 'excel-diff',
  timeoutMs: EXCEL_DIFF_TIMEOUT_MS,
  empty: null,
  sameRequest: (a, b) =>
    a.leftContent === b.leftContent &&
    a.rightContent === b.rightContent &&
    a.alignRows === b.alignRows,
  payload: (request) => request,
  readResult: readWorkbookDiffResult,
  failedCode: 'EXCEL_DIFF_FAILED',
};
