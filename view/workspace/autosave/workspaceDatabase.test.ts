import { describe, expect, it } from 'vitest';
import { groupOf, isWorkspaceKey, openWorkspaceStorage } from './workspaceDatabase';

describe('the keys the workspace database takes over', () => {
  it.each([
    ['kelvorin.sessionLibrary.v1', true, 'library'],
    ['kelvorin.recentComparisons.v1', true, 'recents'],
    ['kelvorin.comments.v1:0a1b2c3d', true, 'comments'],
    ['kelvorin.comments.v1:native:source-1:source-2', true, 'comments'],
    [`kelvorin.reviews.v1.${'a'.repeat(64)}`, true, 'reviews'],
    ['theme', true, 'settings'],
    ['kelvorin.density.v2', true, 'settings'],
    ['kelvorin.ollamaEndpoint', true, 'settings'],
    ['kelvorin.sidebar.tab', true, 'settings'],
    ['kelvorin.session.v1', false, 'settings'],
    ['kelvorin.e2e.v1', false, 'settings'],
    ['themes', false, 'settings'],
  ])('%s: moved %s, counted under %s', (key, moved, group) => {
    expect(isWorkspaceKey(key)).toBe(moved);
    expect(groupOf(key)).toBe(group);
  });

  it('falls back to the key-value storage when there is no database, and sizes what it holds', async () => {
    const map = new Map<string, string>([
      ['kelvorin.sessionLibrary.v1', '[]'],
      ['kelvorin.session.v1', '{}'],
    ]);
    const legacy = {
      get length() {
        return map.size;
      },
      key: (i: number) => [...map.keys()][i] ?? null,
      getItem: (k: string) => map.get(k) ?? null,
      setItem: (k: string, v: string) => void map.set(k, v),
      removeItem: (k: string) => void map.delete(k),
      clear: () => map.clear(),
    } as Storage;
    const storage = await openWorkspaceStorage(undefined, legacy);
    expect(storage.state).toBe('fallback');
    storage.setItem('theme', 'dark');
    expect(map.get('theme')).toBe('dark');
    const library = storage.sizes().find((s) => s.group === 'library')!;
    expect(library).toEqual({
      group: 'library',
      keys: 1,
      bytes: ('kelvorin.sessionLibrary.v1'.length + 2) * 2,
    });
    await storage.clear('library');
    expect(map.has('kelvorin.sessionLibrary.v1')).toBe(false);
    expect(map.get('kelvorin.session.v1')).toBe('{}');
  });
});
