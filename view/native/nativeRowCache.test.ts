import { describe, expect, it } from 'vitest';
import { readPage, readSummary } from './nativeChecks';
import { BLOCK_ROWS, KEEP_BLOCKS, NativeRowCache } from './nativeRowCache';
import { page, row, SESSION, summary } from './testing/fakeEngine';

const settle = async () => {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
};

describe('checking native pages', () => {
  it('accepts a page that fits its range', () => {
    expect(readPage(page(5, 3, 10), 5, 10).rows.map((r) => r.index)).toEqual([5, 6, 7]);
    expect(readPage(page(12, 3, 10), 12, 10)).toMatchObject({ start: 10, end: 10, hasMore: false });
  });

  it.each([
    [{ ...page(0, 3, 10), end: 4 }, 'page範囲と行数が一致しません'],
    [{ ...page(0, 3, 10), hasMore: false }, 'hasMoreがpage範囲と一致しません'],
    [{ ...page(0, 2, 10), rows: [row(0), row(5)] }, 'row indexがpage範囲と一致しません'],
    [{ ...page(0, 3, 10), total: 11 }, 'pageのtotalが行数と一致しません'],
    [{ ...page(0, 3, 10), rows: 'x' }, 'ネイティブエンジンの応答が不正です'],
  ])('refuses a page that does not (%#)', (value, message) => {
    expect(() => readPage(value, 0, 10)).toThrow(message);
  });

  it('checks a summary’s counts against each other and its session', () => {
    expect(readSummary(summary(), SESSION)).toEqual(summary());
    expect(() => readSummary(summary(), 'session-other')).toThrow('sessionId');
    expect(() => readSummary(summary({ unifiedChangeBuckets: [] }), SESSION)).toThrow(
      'unified bucket合計が変更数と一致しません',
    );
  });
});

describe('the rows held for a long result', () => {
  it('reads the blocks in view and their neighbours, and drops those far away', async () => {
    const total = 100_000;
    const reads: [number, number][] = [];
    const cache = new NativeRowCache('split', total, async (start, limit) => {
      reads.push([start, limit]);
      return page(start, limit, total);
    });
    cache.show(0, 40);
    await settle();
    expect(cache.rowAt(40)?.index).toBe(40);
    expect(cache.isShowingAll()).toBe(true);
    expect(reads).toEqual([
      [0, BLOCK_ROWS],
      [BLOCK_ROWS, BLOCK_ROWS],
    ]);
    cache.show(60_000, 60_040);
    await settle();
    expect(cache.rowAt(0)).toBeUndefined();
    expect(cache.rowAt(60_020)?.index).toBe(60_020);
    expect(cache.heldRows()).toBeLessThanOrEqual((2 * KEEP_BLOCKS + 1) * BLOCK_ROWS);
  });

  it('continues a block where a page the byte budget cut short ended', async () => {
    const cache = new NativeRowCache('unified', 1000, async (start, limit) =>
      page(start, Math.min(limit, 120), 1000),
    );
    cache.show(0, 10);
    await settle();
    expect(cache.rowAt(BLOCK_ROWS - 1)?.index).toBe(BLOCK_ROWS - 1);
  });

  it('keeps the first failed read as the cache’s error', async () => {
    const cache = new NativeRowCache('split', 10, async () => {
      throw new Error('比較セッションは期限切れです。もう一度比較してください');
    });
    cache.show(0, 5);
    await settle();
    expect((cache.error() as Error).message).toContain('期限切れ');
  });
});
