// How wide the widest line of a result is, in columns of the code face. Both
// panes are made at least this wide, so that they share one horizontal range
// and a pane does not narrow (snapping back to column 0) when the rows in view
// change: only the rows in view are in the document.

import type { DiffRow } from '../textDiffTypes';

/** Wide characters (CJK and the like) take about two columns; counting two errs wide. */
function isWide(code: number): boolean {
  return (
    (code >= 0x1100 && code <= 0x115f) ||
    (code >= 0x2e80 && code <= 0xa4cf) ||
    (code >= 0xac00 && code <= 0xd7a3) ||
    (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0xfe30 && code <= 0xfe4f) ||
    (code >= 0xff00 && code <= 0xff60) ||
    (code >= 0xffe0 && code <= 0xffe6) ||
    code >= 0x1f300
  );
}

export function lineColumns(text: string, tabSize: number): number {
  let columns = 0;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code === 9) {
      columns += tabSize - (columns % tabSize);
    } else if (code >= 0xd800 && code <= 0xdbff) {
      // A surrogate pair is one character; those above the basic plane are mostly wide.
      columns += 2;
      i += 1;
    } else {
      columns += isWide(code) ? 2 : 1;
    }
  }
  return columns;
}

/** The tab size of the diff table's style (--kv-diff-tab-size). */
export const DIFF_TAB_SIZE = 4;

const widest = new WeakMap<readonly DiffRow[], number>();

/**
 * Records the widest line of rows measured elsewhere (by the worker, before
 * the rows crossed to the page), so that the page does not read every line again.
 */
export function knownWidestLineColumns(rows: readonly DiffRow[], columns: number): void {
  widest.set(rows, columns);
}

/** Columns of the widest line on either side; remembered per result. */
export function widestLineColumns(rows: readonly DiffRow[], tabSize: number): number {
  const known = widest.get(rows);
  if (known !== undefined) return known;
  let max = 0;
  const consider = (text: string | null) => {
    // No line is wider than twice its length plus its tabs; most are skipped on that alone.
    if (text === null || text.length * Math.max(2, tabSize) <= max) return;
    const columns = lineColumns(text, tabSize);
    if (columns > max) max = columns;
  };
  for (const row of rows) {
    consider(row.leftContent);
    consider(row.rightContent);
  }
  widest.set(rows, max);
  return max;
}
