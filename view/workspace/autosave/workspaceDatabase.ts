// The workspace's memory (the library with its texts, recent comparisons,
// comments, review marks and settings) in the engine's database storage,
// whose quota is the disk's, rather than the key-value storage's 5 MB shared
// by all. The stores read and write keys synchronously as they always have:
// every key is read into memory once at start, and each change is written
// through, the changes of one moment in one transaction, in order.
//
// The first start of this version moves what the key-value storage holds
// into the database; the old keys are removed only once the database has
// confirmed the copy, so that a crash in between loses nothing. The autosave
// slot stays where it is: it is the fallback when the database cannot open.

import { SESSION_SLOT_KEY } from './sessionSnapshot';

export const WORKSPACE_DATABASE = 'kelvorin.workspace';
const ENTRY_STORE = 'entries';
const META_STORE = 'meta';
const MIGRATED_KEY = 'migratedFromLocalStorage';
/** What a record that is not text reads as. */
export const UNREADABLE_RECORD = '\u0000unreadable record';
/** An open that has not answered by then is taken as failed, so that the window still starts. */
const OPEN_TIMEOUT_MS = 5000;

export interface KeyValue {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** The groups of keys the settings page shows and clears one by one. */
export type StoreGroup = 'library' | 'recents' | 'comments' | 'reviews' | 'settings';

export const STORE_GROUP_LABELS: Readonly<Record<StoreGroup, string>> = {
  library: '保存した比較',
  recents: '最近使った比較',
  comments: '行コメント',
  reviews: 'レビューの確認状態',
  settings: '表示と接続の設定',
};

export function groupOf(key: string): StoreGroup {
  if (key === 'kelvorin.sessionLibrary.v1') return 'library';
  if (key === 'kelvorin.recentComparisons.v1') return 'recents';
  if (key.startsWith('kelvorin.comments.v1:')) return 'comments';
  if (key.startsWith('kelvorin.reviews.v1.')) return 'reviews';
  return 'settings';
}

export interface GroupSize {
  readonly group: StoreGroup;
  readonly keys: number;
  /** Stored as UTF-16: two bytes a code unit, the key counted with its value. */
  readonly bytes: number;
}

export type WorkspaceStorageState =
  /** Kept in the database. */
  | 'database'
  /** The database did not open: the key-value storage stands in, with its small quota. */
  | 'fallback';

export interface WorkspaceStorage extends KeyValue {
  readonly state: WorkspaceStorageState;
  keys(): string[];
  sizes(): GroupSize[];
  /** Removes every key of the group; resolves once the database has it. */
  clear(group: StoreGroup): Promise<void>;
  /** Resolves once every change made so far is in the database. */
  flush(): Promise<void>;
  /** Called once when a write the stores made did not reach the database. */
  onWriteFailure(listener: () => void): () => void;
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB request failed'));
  });
}

function completion(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = tx.onerror = () => reject(tx.error ?? new Error('IndexedDB write failed'));
  });
}

function openDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('IndexedDB open timed out')), OPEN_TIMEOUT_MS);
    let req: IDBOpenDBRequest;
    try {
      req = factory.open(WORKSPACE_DATABASE, 1);
    } catch (error) {
      clearTimeout(timer);
      reject(error instanceof Error ? error : new Error(String(error)));
      return;
    }
    req.onupgradeneeded = () => {
      req.result.createObjectStore(ENTRY_STORE);
      req.result.createObjectStore(META_STORE);
    };
    req.onsuccess = () => {
      clearTimeout(timer);
      // Another window upgrading or deleting the database must not wait on this one;
      // writes after that fail and are said.
      req.result.onversionchange = () => req.result.close();
      resolve(req.result);
    };
    req.onerror = () => {
      clearTimeout(timer);
      reject(req.error ?? new Error('IndexedDB open failed'));
    };
  });
}

/**
 * The keys of the stores that live here, in any version: what this version
 * moves out of the key-value storage. Keys of other code stay where they are.
 */
const WORKSPACE_KEY =
  /^(?:theme|kelvorin\.(?:(?:sessionLibrary|recentComparisons|density|palette|profiles|inspector\.open|inspector\.tab|outline\.open|network\.cloudConfirm|network\.cloudConsent)\.v\d+|comments\.v\d+:.*|reviews\.v\d+\..*|sidebar\.(?:open|tab)|ai\.backend|ollama(?:Endpoint|Model|OptIn)))$/su;

export const isWorkspaceKey = (key: string): boolean => WORKSPACE_KEY.test(key);

/** The keys of the key-value storage that move, with their values. */
function legacyEntries(legacy: Storage | null): [string, string][] {
  if (!legacy) return [];
  const out: [string, string][] = [];
  try {
    for (let i = 0; i < legacy.length; i++) {
      const key = legacy.key(i);
      if (key === null || key === SESSION_SLOT_KEY || !isWorkspaceKey(key)) continue;
      const value = legacy.getItem(key);
      if (value !== null) out.push([key, value]);
    }
  } catch {
    return [];
  }
  return out;
}

async function loadAndMigrate(db: IDBDatabase, legacy: Storage | null) {
  const read = db.transaction([ENTRY_STORE, META_STORE], 'readonly');
  const [keys, values, migrated] = await Promise.all([
    request(read.objectStore(ENTRY_STORE).getAllKeys()),
    request(read.objectStore(ENTRY_STORE).getAll()),
    request(read.objectStore(META_STORE).get(MIGRATED_KEY)),
  ]);
  const entries = new Map<string, string>();
  keys.forEach((key, i) => {
    const value = values[i];
    if (typeof key !== 'string') return;
    // A record of another shape reads as text no store can parse: each store then
    // protects it, as it protects any stored value it cannot read, and says so.
    entries.set(key, typeof value === 'string' ? value : UNREADABLE_RECORD);
  });
  if (migrated !== undefined) return entries;
  const moving = legacyEntries(legacy).filter(([key]) => !entries.has(key));
  const write = db.transaction([ENTRY_STORE, META_STORE], 'readwrite');
  const done = completion(write);
  for (const [key, value] of moving) write.objectStore(ENTRY_STORE).put(value, key);
  write.objectStore(META_STORE).put({ at: Date.now(), keys: moving.length }, MIGRATED_KEY);
  await done;
  for (const [key, value] of moving) entries.set(key, value);
  // Confirmed written: only now do the old copies go.
  try {
    for (const [key] of moving) legacy?.removeItem(key);
  } catch {
    // Left behind, they are never read again: the database is marked as migrated.
  }
  return entries;
}

function sizesOf(entries: ReadonlyMap<string, string>): GroupSize[] {
  const sizes = new Map<StoreGroup, { keys: number; bytes: number }>();
  for (const group of Object.keys(STORE_GROUP_LABELS) as StoreGroup[]) {
    sizes.set(group, { keys: 0, bytes: 0 });
  }
  for (const [key, value] of entries) {
    const size = sizes.get(groupOf(key))!;
    size.keys += 1;
    size.bytes += (key.length + value.length) * 2;
  }
  return [...sizes].map(([group, s]) => ({ group, ...s }));
}

/** The database behind the stores, read whole; on failure the key-value storage stands in. */
export async function openWorkspaceStorage(
  factory: IDBFactory | undefined = globalThis.indexedDB,
  legacy: Storage | null = typeof localStorage === 'undefined' ? null : localStorage,
): Promise<WorkspaceStorage> {
  let db: IDBDatabase;
  let entries: Map<string, string>;
  try {
    if (!factory) throw new Error('no IndexedDB');
    db = await openDatabase(factory);
    entries = await loadAndMigrate(db, legacy);
  } catch {
    return fallbackStorage(legacy);
  }
  const pending = new Map<string, string | null>();
  let scheduled = false;
  let chain: Promise<void> = Promise.resolve();
  const failureListeners = new Set<() => void>();
  let failedOnce = false;

  const writePending = () => {
    scheduled = false;
    if (pending.size === 0) return chain;
    const batch = [...pending];
    pending.clear();
    chain = chain.then(async () => {
      try {
        const tx = db.transaction(ENTRY_STORE, 'readwrite');
        const done = completion(tx);
        const store = tx.objectStore(ENTRY_STORE);
        for (const [key, value] of batch) {
          if (value === null) store.delete(key);
          else store.put(value, key);
        }
        await done;
      } catch {
        if (!failedOnce) for (const listener of [...failureListeners]) listener();
        failedOnce = true;
      }
    });
    return chain;
  };
  const change = (key: string, value: string | null) => {
    if (value === null) entries.delete(key);
    else entries.set(key, value);
    pending.set(key, value);
    if (!scheduled) {
      scheduled = true;
      // Every change of this moment goes in one transaction.
      queueMicrotask(() => void writePending());
    }
  };
  return {
    state: 'database',
    getItem: (key) => entries.get(key) ?? null,
    setItem: (key, value) => change(key, String(value)),
    removeItem: (key) => change(key, null),
    keys: () => [...entries.keys()],
    sizes: () => sizesOf(entries),
    async clear(group) {
      for (const key of [...entries.keys()]) if (groupOf(key) === group) change(key, null);
      await writePending();
    },
    flush: () => writePending(),
    onWriteFailure(listener) {
      failureListeners.add(listener);
      return () => failureListeners.delete(listener);
    },
  };
}

/** The key-value storage itself, for a window whose database would not open. */
function fallbackStorage(legacy: Storage | null): WorkspaceStorage {
  const entries = (): Map<string, string> => new Map(legacyEntries(legacy));
  return {
    state: 'fallback',
    getItem: (key) => legacy?.getItem(key) ?? null,
    setItem: (key, value) => legacy?.setItem(key, value),
    removeItem: (key) => legacy?.removeItem(key),
    keys: () => [...entries().keys()],
    sizes: () => sizesOf(entries()),
    async clear(group) {
      for (const key of entries().keys()) if (groupOf(key) === group) legacy?.removeItem(key);
    },
    flush: async () => undefined,
    onWriteFailure: () => () => undefined,
  };
}

declare global {
  interface Window {
    /** The window's workspace storage, for the end-to-end tests that look at what is kept. */
    kelvorinStorage?: WorkspaceStorage;
  }
}

let windowStorage: WorkspaceStorage | null = null;

/** Opens the window's workspace storage; call once before the stores are first read. */
export async function openWindowWorkspaceStorage(): Promise<WorkspaceStorage> {
  windowStorage ??= await openWorkspaceStorage();
  if (typeof window !== 'undefined') window.kelvorinStorage = windowStorage;
  return windowStorage;
}

/**
 * The window's workspace storage. Before it is opened (in unit tests, or a
 * store read before start) the key-value storage answers.
 */
export function windowWorkspaceStorage(): WorkspaceStorage {
  return (
    windowStorage ?? fallbackStorage(typeof localStorage === 'undefined' ? null : localStorage)
  );
}
