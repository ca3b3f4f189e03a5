// The rows of one patch file: its hunks in order, each but the first behind
// a separator row carrying its header; removed and added runs pair up into
// modified rows at every context line and at the hunk's end.

import { countRows } from '../core/rows';
import type { DiffRow, TextDiffResult } from '../textDiffTypes';
import type { PatchHunk } from './patchTypes';

interface PendingLine {
  readonly lineNo: number;
  readonly content: string;
}

function row(type: DiffRow['type'], left: PendingLine | null, right: PendingLine | null): DiffRow {
  return {
    type,
    leftLineNo: left?.lineNo ?? null,
    rightLineNo: right?.lineNo ?? null,
    leftContent: left?.content ?? null,
    rightContent: right?.content ?? null,
    leftNoNewlineAtEof: false,
    rightNoNewlineAtEof: false,
  };
}

export function hunkHeaderText(hunk: PatchHunk): string {
  return `@@ -${hunk.oldStart},${hunk.oldCount} +${hunk.newStart},${hunk.newCount} @@`;
}

/**
 * Builds the rows of `hunks` over the patch's `lines`; `stripCr` drops the CR
 * of every line when the whole patch was written with CR LF breaks.
 */
export function patchFileRows(
  lines: readonly string[],
  hunks: readonly PatchHunk[],
  stripCr: boolean,
): TextDiffResult {
  const rows: DiffRow[] = [];
  let removed: PendingLine[] = [];
  let added: PendingLine[] = [];
  const flush = () => {
    const pairs = Math.min(removed.length, added.length);
    for (let i = 0; i < pairs; i++) rows.push(row('modified', removed[i]!, added[i]!));
    for (let i = pairs; i < removed.length; i++) rows.push(row('removed', removed[i]!, null));
    for (let i = pairs; i < added.length; i++) rows.push(row('added', null, added[i]!));
    removed = [];
    added = [];
  };
  hunks.forEach((hunk, index) => {
    if (index > 0) {
      const header = hunkHeaderText(hunk);
      rows.push({ ...row('equal', null, null), leftContent: header, rightContent: header });
    }
    let oldNo = hunk.oldStart;
    let newNo = hunk.newStart;
    for (let i = hunk.bodyStart; i < hunk.bodyEnd; i++) {
      let line = lines[i]!;
      if (stripCr && line.endsWith('\r')) line = line.slice(0, -1);
      const marker = line.charCodeAt(0);
      const content = line.slice(1);
      if (marker === 45 /* - */) removed.push({ lineNo: oldNo++, content });
      else if (marker === 43 /* + */) added.push({ lineNo: newNo++, content });
      else if (marker === 92 /* \ */) continue;
      else {
        flush();
        rows.push(row('equal', { lineNo: oldNo++, content }, { lineNo: newNo++, content }));
      }
    }
    flush();
  });
  return {
    lines: rows,
    stats: countRows(rows),
    leftEol: 'none',
    rightEol: 'none',
    leftNoNewlineAtEof: false,
    rightNoNewlineAtEof: false,
  };
}
