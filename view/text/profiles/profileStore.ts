import type { ComparisonProfile, ComparisonSettings } from '../../contract';
import {
  builtInProfile,
  builtInProfiles,
  BUILT_IN_SMART_ID,
  isBuiltInProfileId,
} from './builtInProfiles';
import { utf8Length } from './profileFile';
import { validateProfile } from './validateProfile';

// The user's profiles in the view layer's key-value storage. Built-ins are
// never stored. Every operation reads the stored record afresh, so a revision
// changed in another window is noticed; a stored value that cannot be read is
// never overwritten: the store then offers the built-ins only and refuses to
// write until the value is readable again.

export const PROFILE_STORE_KEY = 'kelvorin.profiles.v1';
export const PROFILES_CHANGED_EVENT = 'kelvorin:profiles-changed';
export const MAX_STORED_PROFILES = 100;
const MAX_STORED_BYTES = 2000000;

const READ_SIZE = '保存済みプロファイルのサイズが上限を超えています。';
const READ_UNREADABLE = '保存済みプロファイルを読み取れません。元のデータは保持しています。';
const READ_DUPLICATE = '保存済みプロファイルの ID または組み込み設定が重複しています。';
const WRITE_SIZE = 'プロファイルの保存サイズ上限を超えています。ルールを減らしてください。';
const WRITE_FAILED = 'プロファイルを保存できません。ブラウザの保存容量・設定を確認してください。';
const TOO_MANY = `プロファイルは最大 ${MAX_STORED_PROFILES} 件です。`;
const TOO_MANY_IMPORTED = `プロファイルは最大 ${MAX_STORED_PROFILES} 件です。取り込み件数を減らしてください。`;
const NOT_FOUND_FOR_COPY = '複製するプロファイルが見つかりません。';
const BUILT_IN_LOCKED = '組み込みプロファイルは変更・削除できません。複製して編集してください。';
const NOT_FOUND = 'プロファイルが見つかりません。選び直してください。';
const READ_ONLY = '読み取り専用のプロファイルは変更できません。';
const STALE = '別の画面で更新されています。選び直して最新の内容を確認してください。';
const NOTHING_TO_IMPORT = '取り込むプロファイルがありません。';
const REPEATED_IMPORT_IDS = 'ファイル内のプロファイル ID が重複しています。';
const ID_COLLISION = '新しい ID を生成できませんでした。再度取り込んでください。';

export class ProfileStoreError extends Error {
  readonly code = 'PROFILE_STORE_FAILED';
  readonly category = 'input';
  readonly retryable = false;

  constructor(message: string) {
    super(message);
    this.name = 'ProfileStoreError';
  }
}

/** What the store needs of `localStorage`. */
export interface ProfileStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** Where change events go and where other windows' storage changes arrive (the window). */
export interface ProfileEventTarget {
  dispatchEvent(event: Event): boolean;
  addEventListener(type: string, listener: (event: Event) => void): void;
  removeEventListener(type: string, listener: (event: Event) => void): void;
}

export interface ProfileInput {
  readonly name: string;
  readonly description: string | null;
  readonly settings: ComparisonSettings;
}

export interface ProfileStoreSnapshot {
  /** Built-ins first, then the stored profiles. */
  readonly profiles: readonly ComparisonProfile[];
  /** The read failure the user should see, or null. */
  readonly error: string | null;
}

export interface ProfileStoreOptions {
  readonly storage: ProfileStorage;
  readonly events?: ProfileEventTarget;
  readonly now?: () => Date;
  readonly randomUuid?: () => string;
}

type ReadState =
  | { readonly ok: true; readonly profiles: readonly ComparisonProfile[] }
  | { readonly ok: false; readonly error: string };

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function readStored(storage: ProfileStorage): ReadState {
  let raw: string | null;
  try {
    raw = storage.getItem(PROFILE_STORE_KEY);
  } catch {
    return { ok: false, error: READ_UNREADABLE };
  }
  if (raw === null) return { ok: true, profiles: [] };
  if (utf8Length(raw) > MAX_STORED_BYTES) return { ok: false, error: READ_SIZE };
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return { ok: false, error: READ_UNREADABLE };
  }
  const keys = isObject(value) ? Object.keys(value).sort().join(',') : '';
  if (
    !isObject(value) ||
    keys !== 'profiles,schemaVersion' ||
    value.schemaVersion !== 1 ||
    !Array.isArray(value.profiles) ||
    value.profiles.length > MAX_STORED_PROFILES
  ) {
    return { ok: false, error: READ_UNREADABLE };
  }
  const profiles: ComparisonProfile[] = [];
  for (const entry of value.profiles) {
    try {
      profiles.push(validateProfile(entry));
    } catch {
      return { ok: false, error: READ_UNREADABLE };
    }
  }
  const ids = new Set<string>();
  for (const profile of profiles) {
    if (isBuiltInProfileId(profile.id) || ids.has(profile.id) || profile.origin === 'builtIn') {
      return { ok: false, error: READ_DUPLICATE };
    }
    ids.add(profile.id);
  }
  return { ok: true, profiles };
}

export class ProfileStore {
  private readonly listeners = new Set<() => void>();
  private snapshot: ProfileStoreSnapshot;
  private readonly now: () => Date;
  private readonly randomUuid: () => string;
  private readonly onStorage = (event: Event) => {
    const key = (event as StorageEvent).key;
    if (key === PROFILE_STORE_KEY || key === null) this.refresh(true);
  };

  constructor(private readonly options: ProfileStoreOptions) {
    this.now = options.now ?? (() => new Date());
    this.randomUuid = options.randomUuid ?? (() => crypto.randomUUID());
    this.snapshot = this.read();
    options.events?.addEventListener('storage', this.onStorage);
  }

  /** Stops listening to other windows. */
  dispose(): void {
    this.options.events?.removeEventListener('storage', this.onStorage);
    this.listeners.clear();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): ProfileStoreSnapshot => this.snapshot;

  list(): readonly ComparisonProfile[] {
    this.refresh(false);
    return this.snapshot.profiles;
  }

  create(input: ProfileInput, origin: 'user' | 'team' | 'imported' = 'user'): ComparisonProfile {
    const stored = this.writableProfiles();
    if (stored.length >= MAX_STORED_PROFILES) throw new ProfileStoreError(TOO_MANY);
    const base = builtInProfile(BUILT_IN_SMART_ID) as ComparisonProfile;
    const time = this.now().toISOString();
    const profile = validateProfile({
      ...base,
      id: this.newId(),
      revision: 1,
      name: input.name.trim(),
      description: input.description,
      origin,
      readOnly: false,
      settings: input.settings,
      createdAt: time,
      updatedAt: time,
    });
    this.write([...stored, profile]);
    return profile;
  }

  duplicate(id: string): ComparisonProfile {
    const stored = this.writableProfiles();
    const source = builtInProfile(id) ?? stored.find((profile) => profile.id === id);
    if (source === undefined) throw new ProfileStoreError(NOT_FOUND_FOR_COPY);
    if (stored.length >= MAX_STORED_PROFILES) throw new ProfileStoreError(TOO_MANY);
    const time = this.now().toISOString();
    const copy = validateProfile({
      ...source,
      id: this.newId(),
      revision: 1,
      origin: 'user',
      readOnly: false,
      name: `${source.name.slice(0, 500)} のコピー`,
      createdAt: time,
      updatedAt: time,
    });
    this.write([...stored, copy]);
    return copy;
  }

  update(id: string, expectedRevision: number, input: ProfileInput): ComparisonProfile {
    const stored = this.writableProfiles();
    const current = this.editable(stored, id, expectedRevision);
    const time = this.now().toISOString();
    const updatedAt = Date.parse(time) < Date.parse(current.updatedAt) ? current.updatedAt : time;
    const next = validateProfile({
      ...current,
      name: input.name.trim(),
      description: input.description,
      settings: input.settings,
      revision: current.revision + 1,
      updatedAt,
    });
    this.write(stored.map((profile) => (profile.id === id ? next : profile)));
    return next;
  }

  delete(id: string, expectedRevision: number): void {
    const stored = this.writableProfiles();
    this.editable(stored, id, expectedRevision);
    this.write(stored.filter((profile) => profile.id !== id));
  }

  importProfiles(profiles: readonly ComparisonProfile[]): ComparisonProfile[] {
    const stored = this.writableProfiles();
    if (profiles.length === 0) throw new ProfileStoreError(NOTHING_TO_IMPORT);
    if (stored.length + profiles.length > MAX_STORED_PROFILES) {
      throw new ProfileStoreError(TOO_MANY_IMPORTED);
    }
    const fileIds = profiles.map((profile) => profile.id);
    if (new Set(fileIds).size !== fileIds.length) throw new ProfileStoreError(REPEATED_IMPORT_IDS);
    const taken = new Set(stored.map((profile) => profile.id));
    const time = this.now().toISOString();
    const imported = profiles.map((profile) => {
      const id = this.newId();
      if (taken.has(id) || isBuiltInProfileId(id)) throw new ProfileStoreError(ID_COLLISION);
      taken.add(id);
      return validateProfile({
        ...profile,
        id,
        origin: 'imported',
        readOnly: false,
        revision: 1,
        createdAt: time,
        updatedAt: time,
      });
    });
    this.write([...stored, ...imported]);
    return imported;
  }

  private newId(): string {
    return `profile-${this.randomUuid()}`;
  }

  private editable(
    stored: readonly ComparisonProfile[],
    id: string,
    expectedRevision: number,
  ): ComparisonProfile {
    if (isBuiltInProfileId(id)) throw new ProfileStoreError(BUILT_IN_LOCKED);
    const current = stored.find((profile) => profile.id === id);
    if (current === undefined) throw new ProfileStoreError(NOT_FOUND);
    if (current.readOnly) throw new ProfileStoreError(READ_ONLY);
    if (current.revision !== expectedRevision) throw new ProfileStoreError(STALE);
    return current;
  }

  /** The stored profiles as they are now; refuses when the stored value cannot be read. */
  private writableProfiles(): readonly ComparisonProfile[] {
    const state = readStored(this.options.storage);
    this.publish(state, false);
    if (!state.ok) throw new ProfileStoreError(state.error);
    return state.profiles;
  }

  private write(profiles: readonly ComparisonProfile[]): void {
    const record = { schemaVersion: 1, profiles: profiles.map((p) => validateProfile(p)) };
    const text = JSON.stringify(record);
    if (utf8Length(text) > MAX_STORED_BYTES) throw new ProfileStoreError(WRITE_SIZE);
    try {
      this.options.storage.setItem(PROFILE_STORE_KEY, text);
    } catch {
      throw new ProfileStoreError(WRITE_FAILED);
    }
    this.publish({ ok: true, profiles: record.profiles }, true);
  }

  private read(): ProfileStoreSnapshot {
    return this.toSnapshot(readStored(this.options.storage));
  }

  private toSnapshot(state: ReadState): ProfileStoreSnapshot {
    return state.ok
      ? { profiles: [...builtInProfiles(), ...state.profiles], error: null }
      : { profiles: builtInProfiles(), error: state.error };
  }

  private refresh(announce: boolean): void {
    this.publish(readStored(this.options.storage), announce);
  }

  /** Takes a new state; listeners hear of it only when something changed. */
  private publish(state: ReadState, announce: boolean): void {
    const next = this.toSnapshot(state);
    if (JSON.stringify(next) === JSON.stringify(this.snapshot)) return;
    this.snapshot = next;
    for (const listener of this.listeners) listener();
    if (announce) this.options.events?.dispatchEvent(new Event(PROFILES_CHANGED_EVENT));
  }
}
