import { describe, expect, it } from 'vitest';
import { rowsOf } from './diffRowFixtures';
import { deriveUnifiedRows } from './unifiedRows';

describe('deriveUnifiedRows', () => {
  it('shows a modified row as its removed line followed by its added line', () => {
    const unified = deriveUnifiedRows(rowsOf('=a', '~b|B', '-c', '+d'));
    expect(
      unified.map((u) => [u.sourceIndex, u.type, u.side, u.oldLineNo, u.newLineNo, u.content]),
    ).toEqual([
      [0, 'equal', 'left', 1, 1, 'a'],
      [1, 'removed', 'left', 2, null, 'b'],
      [1, 'added', 'right', null, 2, 'B'],
      [2, 'removed', 'left', 3, null, 'c'],
      [3, 'added', 'right', null, 3, 'd'],
    ]);
  });

  it('shows an equal row without left content on its right side', () => {
    const [row] = rowsOf('=x');
    const unified = deriveUnifiedRows([{ ...row!, leftContent: null }]);
    expect(unified[0]).toMatchObject({ side: 'right', content: 'x' });
  });
});
