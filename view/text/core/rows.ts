import type { DiffRow, DiffRowType, DiffStats } from '../textDiffTypes';
import type { EditRun } from './myers';

/** Receives one row's pairing of 0-based line indexes; `aligned` marks an equal run. */
export type PairVisitor = (left: number | null, right: number | null, aligned: boolean) => void;

/**
 * Walks an edit script as row pairings: an equal run pairs lines one to one,
 * a removed run directly followed by an added run pairs index by index (the
 * longer run continues alone), and a lone run stands on its own side.
 */
export function forEachPair(runs: readonly EditRun[], visit: PairVisitor): void {
  for (let r = 0; r < runs.length; r++) {
    const run = runs[r] as EditRun;
    if (run.op === 'equal') {
      for (let i = 0; i < run.length; i++) visit(run.leftStart + i, run.rightStart + i, true);
      continue;
    }
    if (run.op === 'insert') {
      for (let i = 0; i < run.length; i++) visit(null, run.rightStart + i, false);
      continue;
    }
    const next = runs[r + 1];
    const added = next !== undefined && next.op === 'insert' ? next.length : 0;
    const addedStart = next?.rightStart ?? 0;
    const longest = Math.max(run.length, added);
    for (let i = 0; i < longest; i++) {
      visit(i < run.length ? run.leftStart + i : null, i < added ? addedStart + i : null, false);
    }
    if (added > 0) r++;
  }
}

export function countRows(rows: readonly { readonly type: DiffRowType }[]): DiffStats {
  let added = 0;
  let removed = 0;
  let modified = 0;
  let unchanged = 0;
  for (const row of rows) {
    if (row.type === 'added') added++;
    else if (row.type === 'removed') removed++;
    else if (row.type === 'modified') modified++;
    else unchanged++;
  }
  return { added, removed, modified, unchanged, total: added + removed + modified + unchanged };
}

/** What a row needs to know about one side's line. */
export interface RowSideLine {
  readonly lineNo: number;
  readonly content: string;
  readonly noNewlineAtEof: boolean;
}

export function makeRow(
  type: DiffRowType,
  left: RowSideLine | null,
  right: RowSideLine | null,
): DiffRow {
  return {
    type,
    leftLineNo: left?.lineNo ?? null,
    rightLineNo: right?.lineNo ?? null,
    leftContent: left?.content ?? null,
    rightContent: right?.content ?? null,
    leftNoNewlineAtEof: left?.noNewlineAtEof ?? false,
    rightNoNewlineAtEof: right?.noNewlineAtEof ?? false,
  };
}
