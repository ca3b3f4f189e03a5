// Every open tab, kept so that a restart brings back all of them, in order,
// with the active one active. Each tab is one record keyed by its id, and the
// window's record (the order, the active tab, the tabs not kept) is written
// with them in one transaction: a crash at any moment leaves the tabs as they
// were before that write or after it, each with its own texts. It lives in
// the engine's database storage, whose quota takes what the key-value storage
// cannot, and never overwrites data it cannot read.

import { z } from 'zod';
import { parseComparisonProfile } from '../../contract/profile';
import {
  createDefaultWorkspace,
  MAIN_TABS,
  type AppliedProfile,
  type ComparisonWorkspace,
  type InputFile,
  type NativeRestore,
} from '../model/comparisonWorkspace';
import {
  comparisonSettingsSchema,
  storedSettings,
  storedSettingsFields,
} from '../model/comparisonSettings';
import { isUnsaved } from '../model/sideEdits';
import { tabLabel } from '../model/tabLabels';
import type { SessionTabsState } from '../model/sessionTabs';
import type { ProtectionReason } from '../protectedData';

export const OPEN_TABS_DATABASE = 'kelvorin.openTabs';
/** The first version kept every tab in one record of this store, under this key. */
const LEGACY_STORE = 'tabs';
const LEGACY_KEY = 'openTabs.v1';
const TAB_STORE = 'tabRecords';
const WINDOW_STORE = 'window';
const WINDOW_KEY = 'window.v1';
const DATABASE_VERSION = 2;
/** Texts of one tab past this many characters are not kept (the database keeps the files too). */
export const MAX_TAB_TEXT = 32_000_000;
/** A file kept for decoding again past this size is dropped; its text is still kept. */
const MAX_KEPT_FILE = 64 * 1024 * 1024;
/** As soon as the slot: a crash after an edit loses at most this much of it. */
export const OPEN_TABS_SAVE_DELAY_MS = 500;

export type SkipReason = 'native' | 'too-large' | 'media';
export interface SkippedTab {
  readonly label: string;
  readonly reason: SkipReason;
}

const blob = z.custom<Blob>((v) => typeof Blob !== 'undefined' && v instanceof Blob);
const file = z.object({
  content: z.string(),
  filename: z.string().max(4096),
  sourceMetadata: z
    .object({
      name: z.string().min(1).max(4096),
      sizeBytes: z.number().int().min(0),
      modifiedAt: z.string().nullable(),
      picker: z.enum(['web', 'native']),
    })
    .optional(),
  nativeRestore: z
    .object({
      restoreToken: z.string().min(1).max(512),
      filename: z.string().max(4096),
      size: z.number().int().min(0),
      modifiedMs: z.number().int().nullable(),
    })
    .optional(),
  encoding: z
    .object({
      encoding: z.enum(['utf-8', 'shift_jis', 'euc-jp', 'utf-16le', 'utf-16be']),
      source: z.enum(['bom', 'valid-utf8', 'manual', 'heuristic', 'fallback']),
    })
    .optional(),
  sourceFile: blob.optional(),
  edited: z.boolean().optional(),
  /** The text holds edits not saved to its file (whose link does not outlive the window). */
  unsaved: z.boolean().optional(),
  /**
   * The file it saves back to, by the identifier the host keeps across restarts;
   * the text as read or last saved only when it differs from the side's text.
   */
  savedFile: z
    .object({
      fileId: z.string().min(1).max(512),
      savedText: z.string().optional(),
    })
    .optional(),
});
const recoverySide = z.object({
  expected: file.shape.sourceMetadata.unwrap(),
  recovered: z.boolean(),
});
const tabSchema = z.object({
  preferredFormat: z.enum(['text', 'image', 'document', 'spreadsheet', 'media']),
  inputStage: z.enum(['editing', 'results']),
  leftFile: file,
  rightFile: file,
  baseFile: file,
  pdfLeft: blob.nullable(),
  pdfRight: blob.nullable(),
  mainTab: z.enum(MAIN_TABS as [string, ...string[]]),
  appliedProfile: z.custom<AppliedProfile>((v) => parseComparisonProfile(v).ok).nullable(),
  ...storedSettingsFields,
  // Absent in records written before moved blocks were looked for.
  detectMoves: z.boolean().nullable().optional(),
  // Absent in records written before folders were kept.
  folderPaths: z
    .object({
      left: z.string().max(4096),
      right: z.string().max(4096),
      leftName: z.string().max(4096),
      rightName: z.string().max(4096),
      followLinks: z.boolean(),
    })
    .nullable()
    .optional(),
  pendingRecovery: z
    .object({
      recentComparisonId: z.string().min(1).max(512),
      left: recoverySide,
      right: recoverySide,
    })
    .nullable(),
});
const recordSchema = z.object({
  v: z.literal(1),
  savedAt: z.number(),
  activeIndex: z.number().int().min(0),
  tabs: z.array(tabSchema).min(1).max(8),
  /** The id each tab had in the window that wrote it, beside `tabs`; absent in the first version. */
  ids: z.array(z.string().min(1).max(512)).optional(),
  /** Tab records of the window that could not be read; the other tabs still come back. */
  unreadableTabs: z.number().int().min(0).optional(),
  skipped: z.array(
    z.object({ label: z.string(), reason: z.enum(['native', 'too-large', 'media']) }),
  ),
});

export type StoredTab = z.infer<typeof tabSchema>;
export type OpenTabsRecord = z.infer<typeof recordSchema>;

export type OpenTabsReading =
  | { readonly kind: 'empty' }
  | { readonly kind: 'blocked'; readonly reason: ProtectionReason }
  | { readonly kind: 'ready'; readonly record: OpenTabsRecord };

export function readOpenTabs(value: unknown): OpenTabsReading {
  if (value === undefined || value === null) return { kind: 'empty' };
  if (typeof value !== 'object' || Array.isArray(value))
    return { kind: 'blocked', reason: 'unreadable' };
  const version = (value as Record<string, unknown>).v;
  if (typeof version === 'number' && Number.isInteger(version) && version > 1) {
    return { kind: 'blocked', reason: 'newer' };
  }
  const parsed = recordSchema.safeParse(value);
  if (
    !parsed.success ||
    parsed.data.activeIndex >= parsed.data.tabs.length ||
    (parsed.data.ids !== undefined && parsed.data.ids.length !== parsed.data.tabs.length)
  ) {
    return { kind: 'blocked', reason: 'unreadable' };
  }
  return { kind: 'ready', record: parsed.data };
}

function storedFile(f: InputFile): StoredTab['leftFile'] {
  const out: { -readonly [K in keyof StoredTab['leftFile']]: StoredTab['leftFile'][K] } = {
    content: f.content,
    filename: f.filename,
  };
  if (f.sourceMetadata) out.sourceMetadata = { ...f.sourceMetadata };
  // A native file comes back through the host, which opens the same file again.
  const native = nativeRestoreOf(f);
  if (native) out.nativeRestore = native;
  if (f.encoding) out.encoding = { ...f.encoding };
  if (f.sourceFile && f.sourceFile.size <= MAX_KEPT_FILE) out.sourceFile = f.sourceFile;
  if (f.edited) out.edited = true;
  if (f.savedFile) {
    const { fileId, savedText } = f.savedFile;
    out.savedFile = savedText === f.content ? { fileId } : { fileId, savedText };
  } else if (isUnsaved(f)) out.unsaved = true;
  return out;
}

const textOf = (f: InputFile) => f.content.length;

function nativeRestoreOf(f: InputFile): NativeRestore | undefined {
  if (f.nativeRestore) return { ...f.nativeRestore };
  const source = f.nativeSource;
  if (source?.restoreToken === undefined) return undefined;
  return {
    restoreToken: source.restoreToken,
    filename: source.filename,
    size: source.size,
    modifiedMs: source.modifiedMs,
  };
}

/** Why a tab cannot be kept, or null when it can. */
export function skipReason(w: ComparisonWorkspace): SkipReason | null {
  const files = [w.leftFile, w.rightFile, w.baseFile];
  if (files.some((f) => f.nativeSource !== undefined && nativeRestoreOf(f) === undefined))
    return 'native';
  if (files.some((f) => f.content.startsWith('blob:'))) return 'media';
  if (files.reduce((sum, f) => sum + textOf(f), 0) > MAX_TAB_TEXT) return 'too-large';
  return null;
}

function storedTab(w: ComparisonWorkspace): StoredTab {
  return {
    preferredFormat: w.preferredFormat,
    inputStage: w.inputStage,
    leftFile: storedFile(w.leftFile),
    rightFile: storedFile(w.rightFile),
    baseFile: storedFile(w.baseFile),
    pdfLeft: w.pdfSources.left,
    pdfRight: w.pdfSources.right,
    mainTab: w.mainTab,
    appliedProfile: w.appliedProfile,
    ...storedSettings(w),
    detectMoves: w.detectMoves,
    folderPaths: w.folderPaths,
    pendingRecovery: w.pendingRecovery && {
      recentComparisonId: w.pendingRecovery.recentComparisonId,
      left: {
        expected: { ...w.pendingRecovery.left.expected },
        recovered: w.pendingRecovery.left.recovered,
      },
      right: {
        expected: { ...w.pendingRecovery.right.expected },
        recovered: w.pendingRecovery.right.recovered,
      },
    },
  };
}

/** The record of the open tabs; null when no tab can be kept. */
export function buildOpenTabsRecord(state: SessionTabsState, now: number): OpenTabsRecord | null {
  const tabs: StoredTab[] = [];
  const ids: string[] = [];
  const skipped: SkippedTab[] = [];
  // The active tab, or the kept tab nearest before it when it cannot be kept itself.
  let activeIndex = 0;
  for (const tab of state.tabs) {
    const reason = skipReason(tab.workspace);
    if (reason) skipped.push({ label: tabLabel(state, tab.id), reason });
    else {
      tabs.push(storedTab(tab.workspace));
      ids.push(tab.id);
    }
    if (tab.id === state.activeTabId) activeIndex = Math.max(0, tabs.length - 1);
  }
  if (tabs.length === 0) return null;
  return { v: 1, savedAt: now, activeIndex, tabs, ids, skipped };
}

function restoredFile(f: StoredTab['leftFile']): InputFile {
  const out: { -readonly [K in keyof InputFile]: InputFile[K] } = {
    content: f.content,
    filename: f.filename,
  };
  if (f.sourceMetadata) out.sourceMetadata = f.sourceMetadata;
  if (f.nativeRestore) out.nativeRestore = f.nativeRestore;
  if (f.encoding) out.encoding = f.encoding;
  if (f.sourceFile) out.sourceFile = f.sourceFile as File;
  if (f.edited) out.edited = true;
  if (f.savedFile) {
    out.savedFile = { fileId: f.savedFile.fileId, savedText: f.savedFile.savedText ?? f.content };
  } else if (f.unsaved) out.unsavedRestored = true;
  return out;
}

export function workspaceFromStoredTab(t: StoredTab): ComparisonWorkspace {
  return {
    ...createDefaultWorkspace(),
    preferredFormat: t.preferredFormat,
    inputStage: t.inputStage,
    leftFile: restoredFile(t.leftFile),
    rightFile: restoredFile(t.rightFile),
    baseFile: restoredFile(t.baseFile),
    pdfSources: {
      left: (t.pdfLeft as File | null) ?? null,
      right: (t.pdfRight as File | null) ?? null,
    },
    mainTab: t.mainTab as ComparisonWorkspace['mainTab'],
    appliedProfile: t.appliedProfile,
    ...comparisonSettingsSchema.parse(t),
    detectMoves: t.detectMoves ?? null,
    folderEverOpened: t.mainTab === 'folder',
    folderPaths: t.folderPaths ?? null,
    pendingRecovery: t.pendingRecovery,
  };
}

const SKIP_TEXTS: Readonly<Record<SkipReason, string>> = {
  native: '大容量テキスト（端末内の比較エンジンで開いたファイル）',
  'too-large': '内容が大きすぎるため',
  media: '音声・動画の一時データのため',
};

export const UNSAVED_RESTORED_TITLE = '未保存の変更を復元しました';
export const UNSAVED_RESTORED_DESCRIPTION =
  'ファイルとのつながりは再起動で切れたため、「名前を付けて保存」で保存してください。';
/** Every restored edit still has its file: 保存 writes it there, asking if the file changed. */
export const UNSAVED_RESTORED_LINKED_DESCRIPTION =
  '保存すると元のファイルに書き込みます。閉じている間にファイルが変更されていれば、保存の前に確認します。';

export const TABS_NOT_KEPT_TITLE = '一部の比較タブは復元できませんでした';

export const TABS_UNAVAILABLE_TITLE = '前回開いていた比較タブを読み込めませんでした';
export const TABS_UNAVAILABLE_DESCRIPTION =
  'タブを保存するデータベースを開けませんでした。作業中の比較だけを復元しています。';

export const TABS_UNREADABLE_TITLE = '前回開いていた比較タブの一部を読み込めませんでした';

export function tabsUnreadableDescription(count: number): string {
  return `${count} 件のタブの保存データを読み取れなかったため、残りのタブだけを復元しました。`;
}

/** The plain account of the tabs that were not kept: each label with its reason. */
export function skippedDescription(skipped: readonly SkippedTab[]): string {
  return (
    skipped.map((s) => `「${s.label}」: ${SKIP_TEXTS[s.reason]}`).join('、') + ' は保存されません。'
  );
}

/** The store behind the record: the engine's database, or a stand-in in tests. */
export interface OpenTabsBackend {
  /**
   * What is stored. The tabs in `known` are the records this window wrote
   * last: where the store still lists their ids, their values are taken from
   * `known` instead of being read back, so that a write does not first carry
   * every large text it stored out of the database again.
   */
  read(known?: ReadonlyMap<string, unknown>): Promise<unknown>;
  /**
   * Writes the record, one transaction for the window and all its tabs; the
   * tabs whose ids are in `unchanged` hold what is stored already and are not
   * written again.
   */
  write(record: OpenTabsRecord, unchanged?: ReadonlySet<string>): Promise<void>;
  remove(): Promise<void>;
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

/** The window's own record: which tab records make the window, in order. */
interface WindowRecord {
  readonly v: number;
  readonly savedAt: number;
  readonly order: readonly string[];
  readonly activeIndex: number;
  readonly skipped: readonly SkippedTab[];
}

function isWindowRecord(value: unknown): value is WindowRecord {
  if (typeof value !== 'object' || value === null) return false;
  const r = value as Record<string, unknown>;
  return (
    r.v === 1 &&
    Array.isArray(r.order) &&
    r.order.every((id) => typeof id === 'string') &&
    typeof r.activeIndex === 'number' &&
    Array.isArray(r.skipped)
  );
}

/**
 * The stored window put together as one record of all tabs. A tab record
 * that is missing or of another shape is left out and counted; the window's
 * own record of an unknown shape is handed on as it is, so that the reader
 * protects it.
 */
export function assembleWindow(windowValue: unknown, tabValues: ReadonlyMap<string, unknown>) {
  if (windowValue === undefined) return undefined;
  if (!isWindowRecord(windowValue)) return windowValue;
  const tabs: unknown[] = [];
  const ids: string[] = [];
  let activeIndex = 0;
  let unreadable = 0;
  windowValue.order.forEach((id, index) => {
    const value = tabValues.get(id);
    if (tabSchema.safeParse(value).success) {
      tabs.push(value);
      ids.push(id);
    } else {
      unreadable += 1;
    }
    if (index === windowValue.activeIndex) activeIndex = Math.max(0, tabs.length - 1);
  });
  if (tabs.length === 0) return unreadable > 0 ? { v: 1, tabs: 'unreadable' } : undefined;
  return {
    v: 1,
    savedAt: windowValue.savedAt,
    activeIndex,
    tabs,
    ids,
    skipped: windowValue.skipped,
    ...(unreadable > 0 ? { unreadableTabs: unreadable } : {}),
  };
}

export function indexedDbOpenTabs(
  factory: IDBFactory | undefined = globalThis.indexedDB,
): OpenTabsBackend | null {
  if (!factory) return null;
  let opened: Promise<IDBDatabase> | null = null;
  const db = () => {
    opened ??= new Promise((resolve, reject) => {
      const req = factory.open(OPEN_TABS_DATABASE, DATABASE_VERSION);
      req.onupgradeneeded = () => {
        const database = req.result;
        // The first version's store stays until a write of this one replaces its record.
        for (const name of [LEGACY_STORE, TAB_STORE, WINDOW_STORE]) {
          if (!database.objectStoreNames.contains(name)) database.createObjectStore(name);
        }
      };
      req.onsuccess = () => {
        const database = req.result;
        // Another window upgrading or deleting the database must not wait on this one.
        database.onversionchange = () => {
          database.close();
          opened = null;
        };
        resolve(database);
      };
      req.onerror = () => {
        opened = null;
        reject(req.error ?? new Error('IndexedDB open failed'));
      };
    });
    return opened;
  };
  const STORES = [LEGACY_STORE, TAB_STORE, WINDOW_STORE];
  return {
    async read(known) {
      const tx = (await db()).transaction(STORES, 'readonly');
      const tabStore = tx.objectStore(TAB_STORE);
      const tabValues = new Map<string, unknown>();
      // The tabs not known are read from the key list's own callback, so the transaction stays one.
      const tabsRead = new Promise<void>((resolve, reject) => {
        const keys = tabStore.getAllKeys();
        keys.onerror = () => reject(keys.error ?? new Error('IndexedDB request failed'));
        keys.onsuccess = () => {
          const reads: Promise<void>[] = [];
          for (const key of keys.result.map(String)) {
            if (known?.has(key)) tabValues.set(key, known.get(key));
            else reads.push(request(tabStore.get(key)).then((v) => void tabValues.set(key, v)));
          }
          Promise.all(reads).then(() => resolve(), reject);
        };
      });
      const [windowValue, legacy] = await Promise.all([
        request(tx.objectStore(WINDOW_STORE).get(WINDOW_KEY)),
        request(tx.objectStore(LEGACY_STORE).get(LEGACY_KEY)),
        tabsRead,
      ]);
      if (windowValue === undefined) return legacy;
      return assembleWindow(windowValue, tabValues);
    },
    async write(record, unchanged = new Set()) {
      const tx = (await db()).transaction(STORES, 'readwrite');
      const done = completion(tx);
      const tabStore = tx.objectStore(TAB_STORE);
      const ids = record.ids ?? record.tabs.map((_, i) => `tab-${i}`);
      const keep = new Set(ids);
      // Everything is queued from the request's own callback, so the transaction stays one.
      const keys = tabStore.getAllKeys();
      keys.onsuccess = () => {
        const stored = new Set(keys.result.map(String));
        for (const key of stored) if (!keep.has(key)) tabStore.delete(key);
        record.tabs.forEach((tab, i) => {
          const id = ids[i]!;
          if (!unchanged.has(id) || !stored.has(id)) tabStore.put(tab, id);
        });
        const windowRecord: WindowRecord = {
          v: 1,
          savedAt: record.savedAt,
          order: ids,
          activeIndex: record.activeIndex,
          skipped: record.skipped,
        };
        tx.objectStore(WINDOW_STORE).put(windowRecord, WINDOW_KEY);
        tx.objectStore(LEGACY_STORE).delete(LEGACY_KEY);
      };
      await done;
    },
    async remove() {
      const tx = (await db()).transaction(STORES, 'readwrite');
      const done = completion(tx);
      for (const name of STORES) tx.objectStore(name).clear();
      await done;
    },
  };
}

export interface OpenTabsKeeper {
  /** The stored tabs at start; the store is blocked when they cannot be read. */
  load(): Promise<OpenTabsReading>;
  /** Called after every change of the tabs. */
  observe(state: SessionTabsState): void;
  /** The user started over: data that could not be read may now be replaced. */
  liftBlock(): void;
  flush(): Promise<void>;
  dispose(): void;
}

export function createOpenTabsKeeper(options: {
  backend: OpenTabsBackend | null;
  now?: () => number;
  onBlocked?: (reason: ProtectionReason) => void;
  /** The database did not open or could not be read at start. */
  onUnavailable?: () => void;
  onWriteFailed?: () => void;
}): OpenTabsKeeper {
  const { backend } = options;
  const now = options.now ?? Date.now;
  // Nothing is written until the stored tabs have been read: they may be data to protect.
  let blocked = true;
  let loaded = false;
  let pending: SessionTabsState | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let chain: Promise<void> = Promise.resolve();
  let failedOnce = false;
  /** The user started over: what is stored may be replaced once, whatever it is. */
  let replaceStored = false;

  /** The workspace each tab id held when it was last written, to write only the tabs that changed. */
  let written = new Map<string, ComparisonWorkspace>();
  /** The records of that write by tab id, which the check before the next write need not read back. */
  let writtenRecords = new Map<string, StoredTab>();

  const writeNow = async (state: SessionTabsState) => {
    if (!backend || blocked) return;
    const record = buildOpenTabsRecord(state, now());
    const unchanged = new Set(
      state.tabs.filter((t) => written.get(t.id) === t.workspace).map((t) => t.id),
    );
    try {
      // Another window may have written data of a newer shape meanwhile.
      const stored = readOpenTabs(await backend.read(writtenRecords));
      if (stored.kind === 'blocked' && !replaceStored) {
        blocked = true;
        options.onBlocked?.(stored.reason);
        return;
      }
      if (record) await backend.write(record, unchanged);
      else await backend.remove();
      written = new Map(state.tabs.map((t) => [t.id, t.workspace]));
      writtenRecords = new Map(
        record ? record.tabs.map((tab, i) => [record.ids?.[i] ?? `tab-${i}`, tab]) : [],
      );
      replaceStored = false;
    } catch {
      written = new Map();
      writtenRecords = new Map();
      if (!failedOnce) options.onWriteFailed?.();
      failedOnce = true;
    }
  };

  const keeper: OpenTabsKeeper = {
    async load() {
      if (!backend) return { kind: 'empty' };
      let reading: OpenTabsReading;
      try {
        reading = readOpenTabs(await backend.read());
      } catch {
        reading = { kind: 'empty' };
        options.onUnavailable?.();
      }
      loaded = true;
      blocked = reading.kind === 'blocked';
      if (reading.kind === 'blocked') options.onBlocked?.(reading.reason);
      if (pending && !blocked) keeper.observe(pending);
      return reading;
    },
    observe(state) {
      pending = state;
      if (!loaded || blocked) return;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        void keeper.flush();
      }, OPEN_TABS_SAVE_DELAY_MS);
    },
    liftBlock() {
      if (!loaded || !blocked) return;
      blocked = false;
      replaceStored = true;
      if (pending) keeper.observe(pending);
    },
    flush() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      const state = pending;
      if (state === null || !loaded) return chain;
      chain = chain.then(() => writeNow(state));
      return chain;
    },
    dispose() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
  return keeper;
}

/** A memory stand-in for tests and for windows without a database. */
export function memoryOpenTabs(initial?: unknown): OpenTabsBackend & { value: unknown } {
  const backend = {
    value: initial,
    read: async () => backend.value,
    write: async (record: OpenTabsRecord) => {
      backend.value = record;
    },
    remove: async () => {
      backend.value = undefined;
    },
  };
  return backend;
}
