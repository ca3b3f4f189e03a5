import { describe, expect, it, vi } from 'vitest';
import type { SourceSearch } from '../text/presentation/rowSource';
import { NativeRowCache } from './nativeRowCache';
import { changeLabel, nativeRowSource } from './nativeRowSource';
import { page, summary } from './testing/fakeEngine';

const idleSearch: SourceSearch = {
  subscribe: () => () => undefined,
  getState: () => ({ kind: 'idle' }),
  run: async () => ({ kind: 'idle' }),
  cancel: () => undefined,
  reset: () => undefined,
};

function source(layout: 'split' | 'unified' = 'split') {
  const listChanges = vi.fn(async (start: number, limit: number, position: number | null) => ({
    total: 2,
    start,
    changes: [
      {
        start: 2,
        count: 1,
        kind: 'modified' as const,
        leftLine: 3,
        rightLine: 3,
        text: '  a\tb  ',
      },
      { start: 8, count: 1, kind: 'added' as const, leftLine: null, rightLine: 9, text: '   ' },
    ].slice(start, start + limit),
    positionChange: position === null ? null : position >= 8 ? 1 : position >= 2 ? 0 : null,
  }));
  const cache = new NativeRowCache(layout, 10, async (start, limit) => page(start, limit, 10));
  return {
    listChanges,
    rows: nativeRowSource({
      summary: summary(),
      layout,
      cache,
      search: idleSearch,
      findChange: async () => null,
      listChanges,
    }),
  };
}

describe('a native session as a row source', () => {
  it('reads the change list from the engine with its ordinals and labels', async () => {
    const { rows, listChanges } = source();
    const listed = await rows.changes(0, 200);
    expect(listChanges).toHaveBeenCalledWith(0, 200, null);
    expect(listed.total).toBe(2);
    expect(listed.entries.map((e) => [e.ordinal, e.start, e.status, e.label])).toEqual([
      [0, 2, 'modified', 'a b'],
      [1, 8, 'added', '空行の変更'],
    ]);
  });

  it('asks the engine which change holds a row, -1 before the first', async () => {
    const { rows } = source();
    expect(await rows.changeIndexOf(1)).toBe(-1);
    expect(await rows.changeIndexOf(5)).toBe(0);
    expect(await rows.changeIndexOf(9)).toBe(1);
  });

  it('sizes the gutter for the longer side and says what it cannot do', () => {
    // 8 unchanged + 1 modified on the left; + 1 added on the right.
    const { rows } = source();
    expect(rows.maxLineNumber).toBe(10);
    expect(rows.lacks.folding).toBeDefined();
    expect(rows.lacks.changesOnly).toBeDefined();
    expect(rows.lacks.wrap).toBeUndefined();
    expect(source('unified').rows.rowCount).toBe(11);
  });

  it('cuts a long first line at a character', () => {
    const label = changeLabel('😀'.repeat(60));
    expect(Array.from(label)).toHaveLength(48);
    expect(label.endsWith('…')).toBe(true);
  });
});
