// Small row lists for tests, written one row per string:
// "=text" equal, "-text" removed, "+text" added, "~old|new" modified.

import type { DiffRow, DiffStats, LineEndingKind, TextDiffResult } from '../textDiffTypes';

export function rowsOf(...entries: string[]): DiffRow[] {
  let left = 0;
  let right = 0;
  return entries.map((entry): DiffRow => {
    const body = entry.slice(1);
    const base = { leftNoNewlineAtEof: false, rightNoNewlineAtEof: false };
    switch (entry[0]) {
      case '=':
        left += 1;
        right += 1;
        return {
          ...base,
          type: 'equal',
          leftLineNo: left,
          rightLineNo: right,
          leftContent: body,
          rightContent: body,
        };
      case '-':
        left += 1;
        return {
          ...base,
          type: 'removed',
          leftLineNo: left,
          rightLineNo: null,
          leftContent: body,
          rightContent: null,
        };
      case '+':
        right += 1;
        return {
          ...base,
          type: 'added',
          leftLineNo: null,
          rightLineNo: right,
          leftContent: null,
          rightContent: body,
        };
      case '~': {
        const [before = '', after = ''] = body.split('|');
        left += 1;
        right += 1;
        return {
          ...base,
          type: 'modified',
          leftLineNo: left,
          rightLineNo: right,
          leftContent: before,
          rightContent: after,
        };
      }
      default:
        throw new Error(`unknown row entry: ${entry}`);
    }
  });
}

export function equalRows(count: number, prefix = 'same'): string[] {
  return Array.from({ length: count }, (_, i) => `=${prefix} ${i + 1}`);
}

export function resultOf(
  rows: DiffRow[],
  leftEol: LineEndingKind = 'lf',
  rightEol: LineEndingKind = 'lf',
): TextDiffResult {
  const stats: DiffStats = {
    added: rows.filter((r) => r.type === 'added').length,
    removed: rows.filter((r) => r.type === 'removed').length,
    modified: rows.filter((r) => r.type === 'modified').length,
    unchanged: rows.filter((r) => r.type === 'equal').length,
    total: rows.length,
  };
  return {
    lines: rows,
    stats,
    leftEol,
    rightEol,
    leftNoNewlineAtEof: false,
    rightNoNewlineAtEof: false,
  };
}
