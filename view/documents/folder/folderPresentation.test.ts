import { describe, expect, it } from 'vitest';
import { folderOutline, sidePreview } from './folderPresentation';

describe('what the folder view shows', () => {
  const lines = (n: number) =>
    Array.from({ length: n }, (_, i) => `line ${i + 1}`).join('\n') + '\n';

  it.each([
    [3, 120, '1-28 / 120 行'],
    [100, 120, '96-120 / 120 行'],
  ])('previews a first difference at line %i of %i as %s', (start, n, range) => {
    expect(sidePreview(lines(n), 'left', start)).toMatchObject({
      kind: 'text',
      range,
      truncated: true,
    });
  });

  it('says which side lacks the file and cuts long previews at 3,200 characters', () => {
    expect(sidePreview(undefined, 'right', 1)).toEqual({
      kind: 'absent',
      message: '右側には存在しません。',
    });
    const long = sidePreview('x'.repeat(5000), 'left', 1);
    expect(long.kind === 'text' && long.text.endsWith('\n…') && long.text.length === 3202).toBe(
      true,
    );
  });

  it('groups the outline by folders, in the order of the rows', () => {
    const outline = folderOutline([
      { name: 'src/x.ts', status: 'different' },
      { name: 'y.ts', status: 'same' },
      { name: 'src/deep/z.ts', status: 'right-only' },
    ]);
    expect(outline.map((n) => n.id)).toEqual(['group:src', 'file:y.ts']);
    expect(outline[0]!.children!.map((n) => n.id)).toEqual(['file:src/x.ts', 'group:src/deep']);
    expect(outline[0]!.children![1]!.children![0]).toMatchObject({
      label: 'src/deep/z.ts',
      status: 'added',
      navigable: true,
      location: { type: 'file', name: 'src/deep/z.ts' },
    });
  });
});
