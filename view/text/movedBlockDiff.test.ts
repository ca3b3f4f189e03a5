import { describe, expect, it } from 'vitest';
import { movedBlockDiff } from './movedBlockDiff';
import { diffTextPlain } from './plainDiff';

const fn = [
  'function alpha(items) {',
  '  const total = items.length;',
  '  const half = total / 2;',
  '  log(total, half);',
  '  return total * 2;',
  '}',
];
const rest = Array.from({ length: 10 }, (_, i) => `line ${i}`);
const text = (lines: string[]) => `${lines.join('\n')}\n`;

describe('a moved block against its counterpart', () => {
  it('is all equal rows for a plain move, numbered as in the files', () => {
    const result = diffTextPlain(text([...fn, ...rest]), text([...rest, ...fn]), false, {
      detectMoves: true,
    });
    const block = result.movedBlocks![0]!;
    const small = movedBlockDiff(result, block, false);
    expect(small.stats).toMatchObject({ unchanged: 6, total: 6 });
    expect(small.lines.map((row) => [row.leftLineNo, row.rightLineNo])).toEqual(
      fn.map((_, i) => [1 + i, 11 + i]),
    );
  });

  it('shows the edit inside a moved-and-changed block as a modified row', () => {
    const edited = fn.map((line, i) => (i === 2 ? '  const half = total >> 1;' : line));
    const result = diffTextPlain(text([...fn, ...rest]), text([...rest, ...edited]), false, {
      detectMoves: true,
    });
    const block = result.movedBlocks![0]!;
    expect(block.kind).toBe('movedChanged');
    const small = movedBlockDiff(result, block, false);
    const changed = small.lines.filter((row) => row.type !== 'equal');
    expect(changed).toEqual([
      expect.objectContaining({
        type: 'modified',
        leftLineNo: 3,
        rightLineNo: 13,
        leftContent: '  const half = total / 2;',
        rightContent: '  const half = total >> 1;',
      }),
    ]);
  });
});
