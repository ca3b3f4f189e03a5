import { describe, expect, it } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import {
  movedGutterLabel,
  movedRowClass,
  movedView,
  rangeHoldsMove,
  rowOfLine,
  startsMovedBlock,
} from './movedRows';

const fn = ['function alpha(items) {', '  const total = items.length;', '  return total;', '}'];
const rest = Array.from({ length: 6 }, (_, i) => `line ${i}`);
const text = (lines: string[]) => `${lines.join('\n')}\n`;
const result = diffTextPlain(text([...fn, 'old', ...rest]), text([...rest, 'new', ...fn]), false, {
  detectMoves: true,
});
const view = movedView(result.movedBlocks);
const rows = result.lines;

describe('moved rows', () => {
  it('finds the block and both places', () => {
    expect(result.movedBlocks).toEqual([
      { kind: 'moved', leftStart: 1, leftEnd: 4, rightStart: 8, rightEnd: 11, equalLines: 4 },
    ]);
  });

  it('gives the moved side of a row its classes, the other side none', () => {
    const first = rowOfLine(rows, 'left', 1);
    expect(movedRowClass(view, rows[first]!, 'left', null)).toBe('kv-moved kv-moved--from');
    const to = rowOfLine(rows, 'right', 8);
    expect(movedRowClass(view, rows[to]!, 'right', 0)).toBe(
      'kv-moved kv-moved--to kv-moved--marked',
    );
    const equal = rows.findIndex((row) => row.type === 'equal');
    expect(movedRowClass(view, rows[equal]!, 'left', null)).toBeUndefined();
    // "old" is removed, but not part of the move.
    expect(movedRowClass(view, rows[rowOfLine(rows, 'left', 5)]!, 'left', null)).toBeUndefined();
  });

  it('reads the unified entry’s side', () => {
    const to = rows[rowOfLine(rows, 'right', 9)]!;
    expect(movedRowClass(view, { ...to, side: 'right' }, null, null)).toBe('kv-moved kv-moved--to');
  });

  it('puts the link on the first line of each place and names the counterpart', () => {
    const starts = rows.flatMap((row, i) =>
      (['left', 'right'] as const).filter((s) => startsMovedBlock(view, row, s)).map((s) => [i, s]),
    );
    expect(starts).toHaveLength(2);
    const block = result.movedBlocks![0]!;
    expect(movedGutterLabel(block, 'left')).toBe('移動（→ 8 行目）');
    expect(movedGutterLabel(block, 'right')).toBe('移動（→ 1 行目）');
  });

  it('finds the row of a line on either side, and none for a line not there', () => {
    for (const row of rows) {
      if (row.leftLineNo !== null) expect(rows[rowOfLine(rows, 'left', row.leftLineNo)]).toBe(row);
      if (row.rightLineNo !== null) {
        expect(rows[rowOfLine(rows, 'right', row.rightLineNo)]).toBe(row);
      }
    }
    expect(rowOfLine(rows, 'left', 99)).toBe(-1);
  });

  it('tells which hunks hold a move', () => {
    expect(rangeHoldsMove(view, rows, 0, rows.length - 1)).toBe(true);
    expect(rangeHoldsMove(null, rows, 0, rows.length - 1)).toBe(false);
  });
});

describe('moved blocks in the published outline', () => {
  it('flags the changes that hold a move with the blocks they hold', async () => {
    const { buildOutline } = await import('./outline');
    const { computeHunks } = await import('./hunks');
    const outline = buildOutline({
      rows,
      hunks: computeHunks(rows),
      leftName: 'a',
      rightName: 'b',
      activeIndex: 0,
      lineEndingsDiffer: false,
      revision: 1,
      moved: view,
    });
    const items = outline.nodes[0]!.children!;
    expect(items.map((item) => item.movedBlocks ?? [])).toEqual([[0], [0]]);
  });
});
