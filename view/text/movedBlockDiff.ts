import { diffTextPlain } from './plainDiff';
import type { DiffRow, MovedBlock, TextDiffResult } from './textDiffTypes';

// A moved block against its counterpart: the block's lines where they were
// removed and where they were added, compared as two small texts. Lines come
// back numbered as in the files, so the small diff reads like the big one;
// a moved-and-changed block shows its edits as modified rows, whose inline
// marks the view draws as for any other row.

/** The contents of lines `from`–`to` (1-based, inclusive) of one side, from the rows. */
function sideLines(
  rows: readonly DiffRow[],
  side: 'left' | 'right',
  from: number,
  to: number,
): string[] {
  const lines: string[] = [];
  for (const row of rows) {
    const lineNo = side === 'left' ? row.leftLineNo : row.rightLineNo;
    if (lineNo === null || lineNo < from) continue;
    if (lineNo > to) break;
    lines.push((side === 'left' ? row.leftContent : row.rightContent) as string);
  }
  return lines;
}

export function movedBlockDiff(
  result: TextDiffResult,
  block: MovedBlock,
  ignoreWhitespace: boolean,
): TextDiffResult {
  const left = sideLines(result.lines, 'left', block.leftStart, block.leftEnd);
  const right = sideLines(result.lines, 'right', block.rightStart, block.rightEnd);
  const text = (lines: string[]) => (lines.length === 0 ? '' : `${lines.join('\n')}\n`);
  const small = diffTextPlain(text(left), text(right), ignoreWhitespace);
  const lines = small.lines.map((row) => ({
    ...row,
    leftLineNo: row.leftLineNo === null ? null : row.leftLineNo + block.leftStart - 1,
    rightLineNo: row.rightLineNo === null ? null : row.rightLineNo + block.rightStart - 1,
  }));
  return { ...small, lines, leftEol: result.leftEol, rightEol: result.rightEol };
}
