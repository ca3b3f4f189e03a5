// Every open tab, kept beside the autosave slot so that a restart brings
// back all of them, in order, with the active one active. The slot stays the
// one record of the active comparison; this store adds the others and what
// the slot has no room for (encodings, the files to decode again, view
// options). It lives in the engine's database storage, whose quota takes
// what the key-value storage cannot, and, like the slot, never overwrites
// data it cannot read.

import { z } from 'zod';
import { parseComparisonProfile } from '../../contract/profile';
import {
  createDefaultWorkspace,
  MAIN_TABS,
  type AppliedProfile,
  type ComparisonWorkspace,
  type InputFile,
} from '../model/comparisonWorkspace';
import { tabLabel } from '../model/tabLabels';
import type { SessionTabsState } from '../model/sessionTabs';
import type { ProtectionReason } from '../protectedData';

export const OPEN_TABS_DATABASE = 'kelvorin.openTabs';
const OBJECT_STORE = 'tabs';
const RECORD_KEY = 'openTabs.v1';
/** Texts of one tab past this many characters are not kept (the database keeps the files too). */
export const MAX_TAB_TEXT = 32_000_000;
/** A file kept for decoding again past this size is dropped; its text is still kept. */
const MAX_KEPT_FILE = 64 * 1024 * 1024;
export const OPEN_TABS_SAVE_DELAY_MS = 800;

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
  encoding: z
    .object({
      encoding: z.enum(['utf-8', 'shift_jis', 'euc-jp', 'utf-16le', 'utf-16be']),
      source: z.enum(['bom', 'valid-utf8', 'manual', 'heuristic', 'fallback']),
    })
    .optional(),
  sourceFile: blob.optional(),
  edited: z.boolean().optional(),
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
  showInlineDiff: z.boolean(),
  ignoreWhitespace: z.boolean(),
  showWhitespace: z.boolean(),
  structuredDiff: z.boolean(),
  unifiedView: z.boolean(),
  changesOnly: z.boolean(),
  foldUnchanged: z.boolean(),
  foldContext: z.number().int().min(0).max(100),
  alignSpreadsheetRows: z.boolean(),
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
  if (!parsed.success || parsed.data.activeIndex >= parsed.data.tabs.length) {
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
  if (f.encoding) out.encoding = { ...f.encoding };
  if (f.sourceFile && f.sourceFile.size <= MAX_KEPT_FILE) out.sourceFile = f.sourceFile;
  if (f.edited) out.edited = true;
  return out;
}

const textOf = (f: InputFile) => f.content.length;

/** Why a tab cannot be kept, or null when it can. */
export function skipReason(w: ComparisonWorkspace): SkipReason | null {
  const files = [w.leftFile, w.rightFile, w.baseFile];
  if (files.some((f) => f.nativeSource !== undefined)) return 'native';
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
    showInlineDiff: w.showInlineDiff,
    ignoreWhitespace: w.ignoreWhitespace,
    showWhitespace: w.showWhitespace,
    // A folder's own listing is not kept, so its pairs come back as plain comparisons.
    structuredDiff: w.structuredDiff,
    unifiedView: w.unifiedView,
    changesOnly: w.changesOnly,
    foldUnchanged: w.foldUnchanged,
    foldContext: w.foldContext,
    alignSpreadsheetRows: w.alignSpreadsheetRows,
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
  const skipped: SkippedTab[] = [];
  // The active tab, or the kept tab nearest before it when it cannot be kept itself.
  let activeIndex = 0;
  for (const tab of state.tabs) {
    const reason = skipReason(tab.workspace);
    if (reason) skipped.push({ label: tabLabel(state, tab.id), reason });
    else tabs.push(storedTab(tab.workspace));
    if (tab.id === state.activeTabId) activeIndex = Math.max(0, tabs.length - 1);
  }
  if (tabs.length === 0) return null;
  return { v: 1, savedAt: now, activeIndex, tabs, skipped };
}

function restoredFile(f: StoredTab['leftFile']): InputFile {
  const out: { -readonly [K in keyof InputFile]: InputFile[K] } = {
    content: f.content,
    filename: f.filename,
  };
  if (f.sourceMetadata) out.sourceMetadata = f.sourceMetadata;
  if (f.encoding) out.encoding = f.encoding;
  if (f.sourceFile) out.sourceFile = f.sourceFile as File;
  if (f.edited) out.edited = true;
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
    showInlineDiff: t.showInlineDiff,
    ignoreWhitespace: t.ignoreWhitespace,
    showWhitespace: t.showWhitespace,
    structuredDiff: t.structuredDiff,
    unifiedView: t.unifiedView,
    changesOnly: t.changesOnly,
    foldUnchanged: t.foldUnchanged,
    foldContext: t.foldContext,
    alignSpreadsheetRows: t.alignSpreadsheetRows,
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

export const TABS_NOT_KEPT_TITLE = '一部の比較タブは復元できませんでした';

/** The plain account of the tabs that were not kept: each label with its reason. */
export function skippedDescription(skipped: readonly SkippedTab[]): string {
  return (
    skipped.map((s) => `「${s.label}」: ${SKIP_TEXTS[s.reason]}`).join('、') + ' は保存されません。'
  );
}

/** The store behind the record: the engine's database, or a stand-in in tests. */
export interface OpenTabsBackend {
  read(): Promise<unknown>;
  write(record: OpenTabsRecord): Promise<void>;
  remove(): Promise<void>;
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB request failed'));
  });
}

export function indexedDbOpenTabs(
  factory: IDBFactory | undefined = globalThis.indexedDB,
): OpenTabsBackend | null {
  if (!factory) return null;
  let opened: Promise<IDBDatabase> | null = null;
  const db = () => {
    opened ??= new Promise((resolve, reject) => {
      const req = factory.open(OPEN_TABS_DATABASE, 1);
      req.onupgradeneeded = () => req.result.createObjectStore(OBJECT_STORE);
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
  const run = async <T>(mode: IDBTransactionMode, act: (s: IDBObjectStore) => IDBRequest<T>) => {
    const tx = (await db()).transaction(OBJECT_STORE, mode);
    const result = await request(act(tx.objectStore(OBJECT_STORE)));
    if (mode === 'readwrite') {
      await new Promise<void>((resolve, reject) => {
        tx.oncomplete = () => resolve();
        tx.onabort = tx.onerror = () => reject(tx.error ?? new Error('IndexedDB write failed'));
      });
    }
    return result;
  };
  return {
    read: () => run('readonly', (s) => s.get(RECORD_KEY)),
    write: async (record) => void (await run('readwrite', (s) => s.put(record, RECORD_KEY))),
    remove: async () => void (await run('readwrite', (s) => s.delete(RECORD_KEY))),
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

  const writeNow = async (state: SessionTabsState) => {
    if (!backend || blocked) return;
    const record = buildOpenTabsRecord(state, now());
    try {
      // Another window may have written data of a newer shape meanwhile.
      const stored = readOpenTabs(await backend.read());
      if (stored.kind === 'blocked' && !replaceStored) {
        blocked = true;
        options.onBlocked?.(stored.reason);
        return;
      }
      if (record) await backend.write(record);
      else await backend.remove();
      replaceStored = false;
    } catch {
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
