import { describe, expect, it } from 'vitest';
import { movedBlockLine, movedLineLookup } from './movedLines';
import type { MovedBlock } from './textDiffTypes';

const blocks: MovedBlock[] = [
  { kind: 'moved', leftStart: 1, leftEnd: 5, rightStart: 11, rightEnd: 15, equalLines: 5 },
  { kind: 'movedChanged', leftStart: 20, leftEnd: 26, rightStart: 2, rightEnd: 8, equalLines: 6 },
];

describe('moved lines', () => {
  it('finds the block of a line on each side', () => {
    const lookup = movedLineLookup(blocks);
    expect([0, 1, 5, 6, 20, 26, 27, null].map((n) => lookup.left(n))).toEqual([
      -1, 0, 0, -1, 1, 1, -1, -1,
    ]);
    expect([1, 2, 8, 11, 15, 16].map((n) => lookup.right(n))).toEqual([-1, 1, 1, 0, 0, -1]);
  });

  it('names a block by its places and kind', () => {
    expect(movedBlockLine(blocks[0]!)).toBe('左 1–5 行目 → 右 11–15 行目（移動、5 行）');
    expect(movedBlockLine(blocks[1]!)).toBe('左 20–26 行目 → 右 2–8 行目（移動して変更、7 行）');
  });
});
