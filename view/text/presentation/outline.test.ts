import { describe, expect, it } from 'vitest';
import { rowsOf } from './diffRowFixtures';
import { computeHunks } from './hunks';
import { buildNavigation, buildOutline } from './outline';

describe('buildOutline', () => {
  it('lists nothing for an identical pair, so no count says there is a change', () => {
    const same = rowsOf('=a', '=b');
    const outline = buildOutline({
      rows: same,
      hunks: computeHunks(same),
      leftName: 'a',
      rightName: 'b',
      activeIndex: 0,
      lineEndingsDiffer: false,
      revision: 1,
    });
    expect(outline.nodes).toEqual([]);
    expect(outline.activeId).toBeNull();
  });

  const rows = rowsOf('=a', '-gone', '=b', '+new', '+more');
  const hunks = computeHunks(rows);

  it('lists the hunks under one node named after the two files', () => {
    const outline = buildOutline({
      rows,
      hunks,
      leftName: 'old.txt',
      rightName: '',
      activeIndex: 1,
      lineEndingsDiffer: false,
      revision: 3,
    });
    expect(outline).toEqual({
      unit: 'ハンク',
      revision: 3,
      activeId: 'h3',
      note: null,
      nodes: [
        {
          id: 'comparison',
          label: 'old.txt ↔ 変更後',
          children: [
            {
              id: 'h1',
              label: 'gone',
              detail: '2',
              status: 'removed',
              count: 1,
              location: { type: 'line', side: 'left', line: 2 },
            },
            {
              id: 'h3',
              label: 'new',
              detail: '3–4',
              status: 'added',
              count: 2,
              location: { type: 'line', side: 'right', line: 3 },
            },
          ],
        },
      ],
    });
  });

  it('adds the line-ending note when the line endings differ', () => {
    const outline = buildOutline({
      rows,
      hunks,
      leftName: '',
      rightName: '',
      activeIndex: 0,
      lineEndingsDiffer: true,
      revision: 1,
    });
    expect(outline.note).toBe('改行コードの違いは件数に含めていません。');
  });

  it('has no active id without hunks', () => {
    const outline = buildOutline({
      rows: [],
      hunks: [],
      leftName: '',
      rightName: '',
      activeIndex: 0,
      lineEndingsDiffer: false,
      revision: 1,
    });
    expect(outline.activeId).toBeNull();
    expect(buildNavigation(0, 0)).toEqual({ count: 0, activeIndex: 0, unit: '差分' });
  });
});
