// The rows of a comparison as it is shown, written in the unified diff
// form, to be read (by the AI summary) rather than applied: rows compared
// with something ignored say nothing of what was ignored. A patch that is
// saved to be applied is made from the texts themselves (exportPatch.ts).
// When one side is LF and the other CR LF every row is changed, and each
// line carries its own side's CR.

import type { DiffRow, TextDiffResult } from '../textDiffTypes';

import { PATCH_CONTEXT } from './exportPatch';

const NO_NEWLINE = '\\ No newline at end of file';

function endOfLineChanged(result: TextDiffResult): boolean {
  const kinds = ['lf', 'crlf'];
  return (
    result.leftEol !== result.rightEol &&
    kinds.includes(result.leftEol) &&
    kinds.includes(result.rightEol)
  );
}

function rowChanged(row: DiffRow, eolChanged: boolean): boolean {
  return eolChanged || row.type !== 'equal' || row.leftNoNewlineAtEof !== row.rightNoNewlineAtEof;
}

/** Row ranges [start, end] (inclusive) of the hunks: windows around changed rows, merged when they touch. */
export function patchWindows(
  rows: readonly DiffRow[],
  eolChanged: boolean,
  context = PATCH_CONTEXT,
): [number, number][] {
  const windows: [number, number][] = [];
  for (let i = 0; i < rows.length; i++) {
    if (!rowChanged(rows[i]!, eolChanged)) continue;
    const start = Math.max(0, i - context);
    const end = Math.min(rows.length - 1, i + context);
    const last = windows[windows.length - 1];
    if (last !== undefined && start <= last[1] + 1) last[1] = Math.max(last[1], end);
    else windows.push([start, end]);
  }
  return windows;
}

export function rowsPatch(result: TextDiffResult, leftName: string, rightName: string): string {
  const rows = result.lines;
  const eolChanged = endOfLineChanged(result);
  const leftCr = result.leftEol === 'crlf' ? '\r' : '';
  const rightCr = result.rightEol === 'crlf' ? '\r' : '';
  const out = [`--- a/${leftName}`, `+++ b/${rightName}`];
  // Lines of each side before the current row, for the starts of empty sides.
  let leftBefore = 0;
  let rightBefore = 0;
  let next = 0;
  for (const [start, end] of patchWindows(rows, eolChanged)) {
    for (; next < start; next++) {
      if (rows[next]!.leftContent !== null) leftBefore++;
      if (rows[next]!.rightContent !== null) rightBefore++;
    }
    const body: string[] = [];
    let leftCount = 0;
    let rightCount = 0;
    let leftFirst: number | null = null;
    let rightFirst: number | null = null;
    // A line without its break (the last one of a side that lacks it) takes no CR either.
    const removed = (content: string, noNewline: boolean) => {
      body.push(noNewline ? `-${content}` : `-${content}${leftCr}`);
      if (noNewline) body.push(NO_NEWLINE);
      leftCount++;
    };
    const added = (content: string, noNewline: boolean) => {
      body.push(noNewline ? `+${content}` : `+${content}${rightCr}`);
      if (noNewline) body.push(NO_NEWLINE);
      rightCount++;
    };
    for (let i = start; i <= end; i++) {
      const row = rows[i]!;
      leftFirst ??= row.leftLineNo;
      rightFirst ??= row.rightLineNo;
      const left = row.leftContent;
      const right = row.rightContent;
      if (row.type === 'equal' && !rowChanged(row, eolChanged)) {
        const noNewline = row.leftNoNewlineAtEof || row.rightNoNewlineAtEof;
        body.push(noNewline ? ` ${left ?? ''}` : ` ${left ?? ''}${leftCr}`);
        if (noNewline) body.push(NO_NEWLINE);
        leftCount++;
        rightCount++;
        continue;
      }
      if (left !== null && row.type !== 'added') removed(left, row.leftNoNewlineAtEof);
      if (right !== null && row.type !== 'removed') added(right, row.rightNoNewlineAtEof);
    }
    next = end + 1;
    const leftStart = leftCount === 0 ? leftBefore : (leftFirst ?? leftBefore + 1);
    const rightStart = rightCount === 0 ? rightBefore : (rightFirst ?? rightBefore + 1);
    for (let i = start; i <= end; i++) {
      if (rows[i]!.leftContent !== null) leftBefore++;
      if (rows[i]!.rightContent !== null) rightBefore++;
    }
    out.push(`@@ -${leftStart},${leftCount} +${rightStart},${rightCount} @@`, ...body);
  }
  return out.join('\n') + '\n';
}
