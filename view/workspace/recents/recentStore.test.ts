import { describe, expect, it } from 'vitest';
import { createRecentStore, RECENT_KEY, RECENT_PROTECTED, type RecentInput } from './recentStore';
import {
  metadataMismatches,
  mismatchQuestion,
  recentInputOf,
  workspaceForRecent,
} from './recentComparisons';
import { createDefaultWorkspace } from '../model/comparisonWorkspace';

function memory(initial?: string) {
  const map = new Map<string, string>();
  if (initial !== undefined) map.set(RECENT_KEY, initial);
  let writes = 0;
  return {
    map,
    writes: () => writes,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => {
      writes += 1;
      map.set(k, v);
    },
  };
}

const meta = (name: string, sizeBytes = 10) => ({
  name,
  sizeBytes,
  modifiedAt: '2026-01-02T03:04:05.000Z',
  picker: 'web' as const,
});
const input = (left: string, right: string, size = 10): RecentInput => ({
  left: meta(left, size),
  right: meta(right),
  mainTab: 'diff',
  showInlineDiff: true,
  ignoreWhitespace: false,
  showWhitespace: false,
  structuredDiff: false,
  unifiedView: false,
});

let n = 0;
const ids = () => `id-${++n}`;

describe('the recent comparisons store', () => {
  it('keeps one record with the first id and a newer time when the same pair is recorded twice', () => {
    const store = createRecentStore({ storage: memory(), randomId: ids });
    const first = store.record(input('a.txt', 'b.txt'), { now: new Date(1000) });
    const second = store.record(input('a.txt', 'b.txt'), { now: new Date(5000) });
    expect(first.ok && second.ok).toBe(true);
    const loaded = store.load();
    expect(loaded.records).toHaveLength(1);
    expect(loaded.records[0]!.id).toBe(first.ok && first.record.id);
    expect(loaded.records[0]!.lastOpenedAt).toBe(new Date(5000).toISOString());
  });

  it('keeps the newest 20 of 21 pairs', () => {
    const store = createRecentStore({ storage: memory(), randomId: ids });
    for (let i = 0; i < 21; i += 1)
      store.record(input(`l${i}`, `r${i}`), { now: new Date(1000 + i) });
    const names = store.load().records.map((r) => r.left.name);
    expect(names).toHaveLength(20);
    expect(names[0]).toBe('l20');
    expect(names).not.toContain('l0');
  });

  it('gives two recordings in one millisecond distinct, increasing times', () => {
    const store = createRecentStore({ storage: memory(), randomId: ids });
    const at = new Date(7000);
    const a = store.record(input('a', 'b'), { now: at });
    const b = store.record(input('c', 'd'), { now: at });
    expect(
      a.ok && b.ok && Date.parse(b.record.lastOpenedAt) - Date.parse(a.record.lastOpenedAt),
    ).toBe(1);
  });

  it.each([
    ['a newer format', JSON.stringify({ schemaVersion: 2, records: [] }), 'unsupported-version'],
    ['text that is not JSON', '{', 'corrupt'],
    ['an extra key', JSON.stringify({ schemaVersion: 1, records: [], more: 1 }), 'corrupt'],
  ])('leaves %s untouched and refuses every write', (_, text, status) => {
    const storage = memory(text);
    const store = createRecentStore({ storage, randomId: ids });
    expect(store.load()).toMatchObject({ status, writable: false, records: [] });
    const recorded = store.record(input('a', 'b'));
    expect(recorded).toMatchObject({
      ok: false,
      reason: 'protected-storage',
      message: RECENT_PROTECTED,
    });
    expect(store.delete('x')).toMatchObject({ ok: false, reason: 'protected-storage' });
    expect(store.clear()).toMatchObject({ ok: false });
    expect(storage.writes()).toBe(0);
    expect(storage.map.get(RECENT_KEY)).toBe(text);
  });

  it('refuses duplicate ids and source pairs in what it reads', () => {
    const record = { id: 'x', ...input('a', 'b'), lastOpenedAt: '2026-01-01T00:00:00.000Z' };
    const dupId = { ...record, left: meta('other') };
    expect(
      createRecentStore({
        storage: memory(JSON.stringify({ schemaVersion: 1, records: [record, dupId] })),
      }).load().status,
    ).toBe('corrupt');
    const dupPair = { ...record, id: 'y' };
    expect(
      createRecentStore({
        storage: memory(JSON.stringify({ schemaVersion: 1, records: [record, dupPair] })),
      }).load().status,
    ).toBe('corrupt');
  });

  it('reports input problems by path and keeps the id named by replaceId', () => {
    const store = createRecentStore({ storage: memory(), randomId: ids });
    const bad = store.record({ ...input('a', 'b'), right: { ...meta('b'), picker: 'native' } });
    expect(bad).toMatchObject({
      ok: false,
      reason: 'invalid-input',
      message: 'right.picker: Both files must use the same picker',
    });
    const first = store.record(input('a', 'b', 10), { now: new Date(1) });
    const replaced = store.record(input('a', 'b', 99), {
      now: new Date(2),
      replaceId: first.ok ? first.record.id : '',
    });
    expect(replaced.ok && first.ok && replaced.record.id === first.record.id).toBe(true);
    expect(store.load().records).toHaveLength(1);
    expect(store.load().records[0]!.left.sizeBytes).toBe(99);
  });

  it('deletes, with an unknown id changing nothing and a missing one refused', () => {
    const store = createRecentStore({ storage: memory(), randomId: ids });
    const r = store.record(input('a', 'b'));
    expect(store.delete('nope')).toMatchObject({ ok: true, changed: false });
    expect(store.delete('')).toMatchObject({
      ok: false,
      message: 'A valid recent-comparison ID is required',
    });
    expect(store.delete(r.ok ? r.record.id : '')).toMatchObject({ ok: true, changed: true });
    expect(store.clear()).toMatchObject({ ok: true, changed: false });
  });
});

describe('which comparisons are remembered and how a record reopens', () => {
  const picked = (name: string) => ({ content: 'x', filename: name, sourceMetadata: meta(name) });
  it('remembers two picked files, never typed text or a folder pair', () => {
    const w = { ...createDefaultWorkspace(), leftFile: picked('a'), rightFile: picked('b') };
    expect(recentInputOf(w)).not.toBeNull();
    expect(recentInputOf({ ...w, rightFile: { content: 'typed', filename: 'b' } })).toBeNull();
    expect(recentInputOf({ ...w, cameFromFolder: true })).toBeNull();
    expect(recentInputOf({ ...w, mainTab: 'folder' })).toBeNull();
    expect(recentInputOf({ ...w, rightFile: { ...picked('b'), filename: 'renamed' } })).toBeNull();
  });

  it('reopens waiting for both files, and names every mismatch in its question', () => {
    const record = {
      id: 'r1',
      ...input('a.txt', 'b.txt'),
      lastOpenedAt: '2026-01-01T00:00:00.000Z',
    };
    const w = workspaceForRecent(record);
    expect(w.pendingRecovery).toMatchObject({
      recentComparisonId: 'r1',
      left: { recovered: false },
    });
    const found = metadataMismatches(meta('a.txt'), { ...meta('a.txt', 11), modifiedAt: null });
    expect(found).toEqual(['ファイルサイズが一致しません', '更新日時が一致しません']);
    expect(
      metadataMismatches(
        { ...meta('a.txt'), modifiedAt: null },
        { ...meta('a.txt'), modifiedAt: 'x' },
      ),
    ).toEqual([]);
    expect(mismatchQuestion('left', 'a.txt', found)).toBe(
      '左に選択した a.txt は、記録したメタデータと一致しません。\n\nファイルサイズが一致しません\n更新日時が一致しません\n\nこのファイルを代わりに使用しますか？',
    );
  });
});
