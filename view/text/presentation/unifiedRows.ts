// Unified rows: one pane that reads top to bottom. A modified pair becomes its
// removed line followed by its added line, so the old text and the new text
// can each be read by skipping the other colour.

import type { DiffRow } from '../textDiffTypes';
import type { Side } from './diffSides';

export type UnifiedRowType = 'equal' | 'removed' | 'added';

export interface UnifiedRow {
  /** Index of the row of the result this line comes from. */
  readonly sourceIndex: number;
  readonly type: UnifiedRowType;
  /** The side whose content this line shows. */
  readonly side: Side;
  readonly oldLineNo: number | null;
  readonly newLineNo: number | null;
  readonly content: string;
}

/** The side an equal row shows in the unified view. */
export function unifiedEqualSide(row: DiffRow): Side {
  return row.leftContent !== null ? 'left' : 'right';
}

export function deriveUnifiedRows(rows: readonly DiffRow[]): UnifiedRow[] {
  const out: UnifiedRow[] = [];
  for (let i = 0; i < rows.length; i += 1) {
    const row = rows[i]!;
    switch (row.type) {
      case 'equal': {
        const side = unifiedEqualSide(row);
        out.push({
          sourceIndex: i,
          type: 'equal',
          side,
          oldLineNo: row.leftLineNo,
          newLineNo: row.rightLineNo,
          content: (side === 'left' ? row.leftContent : row.rightContent) ?? '',
        });
        break;
      }
      case 'removed':
        out.push(removedLine(i, row));
        break;
      case 'added':
        out.push(addedLine(i, row));
        break;
      case 'modified':
        out.push(removedLine(i, row), addedLine(i, row));
        break;
    }
  }
  return out;
}

function removedLine(sourceIndex: number, row: DiffRow): UnifiedRow {
  return {
    sourceIndex,
    type: 'removed',
    side: 'left',
    oldLineNo: row.leftLineNo,
    newLineNo: null,
    content: row.leftContent ?? '',
  };
}

function addedLine(sourceIndex: number, row: DiffRow): UnifiedRow {
  return {
    sourceIndex,
    type: 'added',
    side: 'right',
    oldLineNo: null,
    newLineNo: row.rightLineNo,
    content: row.rightContent ?? '',
  };
}
