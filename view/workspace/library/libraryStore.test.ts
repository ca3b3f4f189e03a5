import { describe, expect, it } from 'vitest';
import { createDefaultWorkspace } from '../model/comparisonWorkspace';
import {
  createLibraryStore,
  defaultEntryName,
  entryAge,
  LIBRARY_KEY,
  LIBRARY_PROTECTED,
  LIBRARY_QUOTA,
  LIBRARY_TOO_LONG,
  workspaceForEntry,
} from './libraryStore';

function memory(initial?: unknown, failWrites = false) {
  const map = new Map<string, string>();
  if (initial !== undefined)
    map.set(LIBRARY_KEY, typeof initial === 'string' ? initial : JSON.stringify(initial));
  return {
    map,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (failWrites) throw new DOMException('full', 'QuotaExceededError');
      map.set(k, v);
    },
  };
}

const entry = (id: string, savedAt: number, extra: object = {}) => ({
  v: 1,
  id,
  name: id,
  leftContent: 'a',
  rightContent: 'b',
  leftFilename: 'l.txt',
  rightFilename: 'r.txt',
  mainTab: 'diff',
  showInlineDiff: true,
  ignoreWhitespace: false,
  showWhitespace: false,
  savedAt,
  ...extra,
});

const workspace = {
  ...createDefaultWorkspace(),
  inputStage: 'results' as const,
  leftFile: { content: 'left text', filename: ' 前.txt ' },
  rightFile: { content: 'right text', filename: '後.txt' },
};

let n = 0;
const ids = () => `new-${++n}`;

describe('the session library', () => {
  it('keeps a "v": 2 entry in the middle at its position after a new save, and unknown fields', () => {
    const future = { v: 2, id: 'future', shape: 'unknown' };
    const storage = memory([entry('a', 1, { tag: 'kept' }), future, entry('b', 2)]);
    const store = createLibraryStore(storage, { randomId: ids });
    const saved = store.save(workspace, '', 10);
    expect(saved.ok).toBe(true);
    const stored = JSON.parse(storage.map.get(LIBRARY_KEY)!);
    expect(stored.map((e: { id: string }) => e.id)).toEqual([
      saved.ok && saved.entry.id,
      'a',
      'future',
      'b',
    ]);
    expect(stored[2]).toEqual(future);
    expect(stored[1].tag).toBe('kept');
    expect(store.delete('a').ok).toBe(true);
    const after = JSON.parse(storage.map.get(LIBRARY_KEY)!);
    expect(after.map((e: { id: string }) => e.id)).toEqual([
      saved.ok && saved.entry.id,
      'future',
      'b',
    ]);
    expect(store.list().map((e) => e.id)).toEqual([saved.ok && saved.entry.id, 'b']);
  });

  it.each([
    ['not JSON', '[{'],
    ['not an array', '{"v":1}'],
  ])('blocks saving and deleting on a value %s', (_, text) => {
    const storage = memory(text);
    const store = createLibraryStore(storage);
    expect(store.save(workspace, 'x')).toEqual({ ok: false, message: LIBRARY_PROTECTED });
    expect(store.delete('x')).toEqual({ ok: false, message: LIBRARY_PROTECTED });
    expect(storage.map.get(LIBRARY_KEY)).toBe(text);
  });

  it('fails a save on a full storage and leaves the stored value as it was', () => {
    const storage = memory([entry('a', 1)], true);
    const before = storage.map.get(LIBRARY_KEY);
    expect(createLibraryStore(storage).save(workspace, 'x')).toEqual({
      ok: false,
      message: LIBRARY_QUOTA,
    });
    expect(storage.map.get(LIBRARY_KEY)).toBe(before);
  });

  it('names an entry by its files, cut to 120 characters, and loads it as results', () => {
    expect(defaultEntryName(' 前.txt ', '後.txt')).toBe('前.txt ↔ 後.txt');
    expect(defaultEntryName('', '')).toBe('left ↔ right');
    expect(defaultEntryName('same', 'same')).toBe('same');
    const store = createLibraryStore(memory(), { randomId: ids });
    const saved = store.save(workspace, 'x'.repeat(200));
    expect(saved.ok && saved.entry.name.length).toBe(120);
    const opened = workspaceForEntry(saved.ok ? saved.entry : (null as never));
    expect(opened).toMatchObject({ inputStage: 'results', leftFile: { content: 'left text' } });
  });

  it('writes ages and sizes the way the drawer shows them', () => {
    const now = 10 * 86_400_000;
    expect(entryAge(now - 30_000, now)).toBe('たった今');
    expect(entryAge(now - 5 * 60_000, now)).toBe('5 分前');
    expect(entryAge(now - 3 * 3_600_000, now)).toBe('3 時間前');
    expect(entryAge(now - 6 * 86_400_000, now)).toBe('6 日前');
    expect(entryAge(now - 8 * 86_400_000, now)).toMatch(/\d/u);
  });

  it('refuses a text past the bound it would not list again, and keeps a 2.5 MB pair whole', () => {
    const storage = memory();
    const store = createLibraryStore(storage, { randomId: ids });
    const long = { ...workspace, leftFile: { content: 'x'.repeat(4_000_001), filename: 'a' } };
    expect(store.save(long, '長い')).toEqual({ ok: false, message: LIBRARY_TOO_LONG });
    expect(storage.map.size).toBe(0);
    const text = 'y'.repeat(2.5 * 1024 * 1024);
    const big = {
      ...workspace,
      leftFile: { content: text, filename: 'a' },
      rightFile: { content: text, filename: 'b' },
    };
    expect(store.save(big, '大きい').ok).toBe(true);
    expect(store.list().map((e) => e.leftContent.length)).toEqual([text.length]);
  });
});
