import { describe, expect, it } from 'vitest';
import { builtInProfiles, textSettings } from './builtInProfiles';
import { readProfileFile, writeProfileFile } from './profileFile';
import {
  PROFILE_STORE_KEY,
  PROFILES_CHANGED_EVENT,
  ProfileStore,
  ProfileStoreError,
  type ProfileStorage,
} from './profileStore';

class MemoryStorage implements ProfileStorage {
  readonly values = new Map<string, string>();
  failWrites = false;
  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    if (this.failWrites) throw new Error('QuotaExceededError');
    this.values.set(key, value);
  }
}

function setup(storage = new MemoryStorage()) {
  const events = new EventTarget();
  let counter = 0;
  let clock = Date.parse('2026-09-01T00:00:00.000Z');
  const store = new ProfileStore({
    storage,
    events,
    now: () => new Date((clock += 1000)),
    randomUuid: () => `00000000-0000-4000-8000-${String(++counter).padStart(12, '0')}`,
  });
  const announced: string[] = [];
  events.addEventListener(PROFILES_CHANGED_EVENT, (event) => announced.push(event.type));
  return { store, storage, events, announced };
}

const input = (name: string) => ({ name, description: null, settings: textSettings('word') });

describe('ProfileStore', () => {
  it('lists the built-ins first and stores only what the user made', () => {
    const { store, storage, announced } = setup();
    const created = store.create(input('  自分用  '));
    expect(created).toMatchObject({
      id: 'profile-00000000-0000-4000-8000-000000000001',
      name: '自分用',
      revision: 1,
      origin: 'user',
      readOnly: false,
      appliesTo: ['text'],
    });
    expect(created.createdAt).toBe(created.updatedAt);
    expect(store.list().map((p) => p.id)).toEqual([
      ...builtInProfiles().map((p) => p.id),
      created.id,
    ]);
    const stored = JSON.parse(storage.getItem(PROFILE_STORE_KEY) ?? '') as { profiles: unknown[] };
    expect(stored.profiles).toHaveLength(1);
    expect(announced).toEqual([PROFILES_CHANGED_EVENT]);
  });

  it('updates with the expected revision and refuses a stale one, keeping the stored profile', () => {
    const { store, storage } = setup();
    const created = store.create(input('a'));
    const updated = store.update(created.id, 1, input('b'));
    expect(updated.revision).toBe(2);
    const before = storage.getItem(PROFILE_STORE_KEY);
    expect(() => store.update(created.id, 1, input('c'))).toThrow(
      new ProfileStoreError('別の画面で更新されています。選び直して最新の内容を確認してください。'),
    );
    expect(storage.getItem(PROFILE_STORE_KEY)).toBe(before);
  });

  it.each([
    [
      'builtin-text-smart',
      1,
      '組み込みプロファイルは変更・削除できません。複製して編集してください。',
    ],
    ['profile-missing', 1, 'プロファイルが見つかりません。選び直してください。'],
  ])('refuses to delete %s', (id, revision, message) => {
    const { store } = setup();
    expect(() => store.delete(id, revision)).toThrow(message);
  });

  it('duplicates a built-in as a user profile with a bounded name', () => {
    const { store } = setup();
    const copy = store.duplicate('builtin-text-word');
    expect(copy).toMatchObject({ name: '単語単位 のコピー', origin: 'user', readOnly: false });
    expect(() => store.duplicate('nope')).toThrow('複製するプロファイルが見つかりません。');
    const long = store.create(input('x'.repeat(512)));
    expect(store.duplicate(long.id).name).toBe(`${'x'.repeat(500)} のコピー`);
  });

  it('imports profiles that carry built-in ids under new ids', () => {
    const { store } = setup();
    const file = writeProfileFile(builtInProfiles().slice(0, 2));
    const imported = store.importProfiles(readProfileFile(file));
    expect(imported.map((p) => [p.origin, p.readOnly, p.id.startsWith('profile-')])).toEqual([
      ['imported', false, true],
      ['imported', false, true],
    ]);
    expect(() => store.importProfiles([])).toThrow('取り込むプロファイルがありません。');
    const twice = [imported[0]!, imported[0]!];
    expect(() => store.importProfiles(twice)).toThrow(
      'ファイル内のプロファイル ID が重複しています。',
    );
  });

  it('keeps an unreadable stored value untouched and offers the built-ins only', () => {
    const storage = new MemoryStorage();
    storage.values.set(PROFILE_STORE_KEY, '{not json');
    const { store } = setup(storage);
    expect(store.getSnapshot()).toEqual({
      profiles: builtInProfiles(),
      error: '保存済みプロファイルを読み取れません。元のデータは保持しています。',
    });
    expect(() => store.create(input('a'))).toThrow(ProfileStoreError);
    expect(storage.getItem(PROFILE_STORE_KEY)).toBe('{not json');
  });

  it('refuses stored profiles that repeat an id or pose as built-ins', () => {
    const storage = new MemoryStorage();
    const builtIn = builtInProfiles()[0]!;
    storage.values.set(
      PROFILE_STORE_KEY,
      JSON.stringify({ schemaVersion: 1, profiles: [builtIn] }),
    );
    expect(setup(storage).store.getSnapshot().error).toBe(
      '保存済みプロファイルの ID または組み込み設定が重複しています。',
    );
    storage.values.set(PROFILE_STORE_KEY, 'x'.repeat(2000001));
    expect(setup(storage).store.getSnapshot().error).toBe(
      '保存済みプロファイルのサイズが上限を超えています。',
    );
  });

  it('reports a storage that refuses to write', () => {
    const { store, storage } = setup();
    storage.failWrites = true;
    expect(() => store.create(input('a'))).toThrow(
      'プロファイルを保存できません。ブラウザの保存容量・設定を確認してください。',
    );
  });

  it('stops at 100 stored profiles', () => {
    const { store } = setup();
    for (let i = 0; i < 100; i++) store.create(input(`p${i}`));
    expect(() => store.create(input('one more'))).toThrow('プロファイルは最大 100 件です。');
  });

  it('picks up changes made in another window', () => {
    const storage = new MemoryStorage();
    const first = setup(storage);
    const second = setup(storage);
    let heard = 0;
    second.store.subscribe(() => heard++);
    first.store.create(input('from the first window'));
    const event = Object.assign(new Event('storage'), { key: PROFILE_STORE_KEY });
    second.events.dispatchEvent(event);
    expect(heard).toBe(1);
    expect(second.store.getSnapshot().profiles.at(-1)?.name).toBe('from the first window');
    expect(second.announced).toEqual([PROFILES_CHANGED_EVENT]);
  });
});
