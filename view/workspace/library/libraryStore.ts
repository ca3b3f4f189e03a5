// The session library: named snapshots of whole comparisons, contents
// included. Entries this version cannot read are kept exactly as read, at
// their place in the stored array; a stored value that is not an array at
// all blocks every write until it becomes readable again.

import { z } from 'zod';
import { parseComparisonProfile } from '../../contract/profile';
import {
  MAIN_TABS,
  createDefaultWorkspace,
  type AppliedProfile,
  type ComparisonWorkspace,
} from '../model/comparisonWorkspace';
import { MAX_FILENAME, MAX_SAVED_AT, MAX_SNAPSHOT_CONTENT } from '../autosave/sessionSnapshot';
import {
  comparisonSettingsSchema,
  coreStoredSettings,
  storedSettingsFields,
  type StoredSettings,
} from '../model/comparisonSettings';

export const LIBRARY_KEY = 'kelvorin.sessionLibrary.v1';
export const LIBRARY_CHANGED_EVENT = 'kelvorin:session-library-changed';
export const MAX_NAME = 120;
export const LIBRARY_TOO_LONG =
  '本文が長すぎるため保存できません。保存できるのは左右それぞれ 4,000,000 文字までです。';

export const LIBRARY_PROTECTED =
  '保存済み履歴を安全に読み取れないため、元データを保護して書き込みを停止しました。';
export const LIBRARY_QUOTA =
  'ブラウザのストレージ容量を超えたため保存できませんでした。古いセッションを削除してください。';

const profileSchema = z.custom<AppliedProfile>((value) => parseComparisonProfile(value).ok);

const knownFields = {
  v: z.literal(1),
  id: z.string().min(1).max(512),
  name: z.string().max(MAX_NAME),
  inputStage: z.enum(['editing', 'results']).optional(),
  leftContent: z.string().max(MAX_SNAPSHOT_CONTENT),
  rightContent: z.string().max(MAX_SNAPSHOT_CONTENT),
  leftFilename: z.string().max(MAX_FILENAME),
  rightFilename: z.string().max(MAX_FILENAME),
  mainTab: z.enum(MAIN_TABS as [string, ...string[]]),
  appliedProfile: profileSchema.nullable().optional(),
  ...storedSettingsFields,
  savedAt: z.number().int().min(0).max(MAX_SAVED_AT),
};
const KNOWN = new Set(Object.keys(knownFields));
const entrySchema = z.object(knownFields);

export interface LibraryEntry extends Readonly<StoredSettings> {
  readonly v: 1;
  readonly id: string;
  readonly name: string;
  readonly inputStage?: 'editing' | 'results';
  readonly leftContent: string;
  readonly rightContent: string;
  readonly leftFilename: string;
  readonly rightFilename: string;
  readonly mainTab: ComparisonWorkspace['mainTab'];
  readonly appliedProfile?: AppliedProfile | null;
  readonly savedAt: number;
}

/** One element of the stored array: readable, or kept as it was. */
type Slot =
  | {
      readonly kind: 'entry';
      readonly index: number | null;
      readonly entry: LibraryEntry;
      readonly unknown: Record<string, unknown>;
    }
  | { readonly kind: 'opaque'; readonly index: number; readonly value: unknown };

export type LibraryReading =
  { readonly blocked: true } | { readonly blocked: false; readonly slots: readonly Slot[] };

export interface LibraryStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function classify(value: unknown, index: number): Slot {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    return { kind: 'opaque', index, value };
  }
  const parsed = entrySchema.safeParse(value);
  if (!parsed.success) return { kind: 'opaque', index, value };
  const unknown: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(value)) if (!KNOWN.has(key)) unknown[key] = field;
  return { kind: 'entry', index, entry: parsed.data as LibraryEntry, unknown };
}

export function readLibrary(storage: LibraryStorage | null): LibraryReading {
  if (!storage) return { blocked: true };
  let text: string | null;
  try {
    text = storage.getItem(LIBRARY_KEY);
  } catch {
    return { blocked: true };
  }
  if (text === null) return { blocked: false, slots: [] };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { blocked: true };
  }
  if (!Array.isArray(parsed)) return { blocked: true };
  return { blocked: false, slots: parsed.map(classify) };
}

/** New entries first, then the stored ones, readable and opaque, in their stored order. */
export function layOut(slots: readonly Slot[]): unknown[] {
  const fresh = slots.filter((s) => s.index === null);
  const placed = slots
    .filter((s) => s.index !== null)
    .sort(
      (a, b) =>
        a.index! - b.index! || (a.kind === 'entry' ? -1 : 1) - (b.kind === 'entry' ? -1 : 1),
    );
  return [...fresh, ...placed].map((s) =>
    s.kind === 'entry' ? { ...s.unknown, ...s.entry } : s.value,
  );
}

export function listEntries(reading: LibraryReading): LibraryEntry[] {
  if (reading.blocked) return [];
  return reading.slots
    .flatMap((s) => (s.kind === 'entry' ? [s.entry] : []))
    .sort((a, b) => b.savedAt - a.savedAt);
}

export type LibraryOutcome =
  | { readonly ok: true; readonly entry: LibraryEntry }
  | { readonly ok: false; readonly message: string };

/** The two trimmed names, one when equal, else joined by " ↔ ". */
export function defaultEntryName(leftFilename: string, rightFilename: string): string {
  const left = leftFilename.trim() || 'left';
  const right = rightFilename.trim() || 'right';
  return left === right ? left : `${left} ↔ ${right}`;
}

function randomEntryId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function')
    return crypto.randomUUID();
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36)).join(
    '',
  );
  return `${Date.now().toString(36)}-${random}`;
}

export interface LibraryStore {
  list(): LibraryEntry[];
  isBlocked(): boolean;
  save(workspace: ComparisonWorkspace, name: string, now?: number): LibraryOutcome;
  delete(id: string): LibraryOutcome;
}

export function createLibraryStore(
  storage: LibraryStorage | null,
  options: { announce?: () => void; randomId?: () => string } = {},
): LibraryStore {
  const write = (slots: readonly Slot[]): string | null => {
    try {
      storage!.setItem(LIBRARY_KEY, JSON.stringify(layOut(slots)));
    } catch {
      return LIBRARY_QUOTA;
    }
    options.announce?.();
    return null;
  };
  return {
    list: () => listEntries(readLibrary(storage)),
    isBlocked: () => readLibrary(storage).blocked,
    save(workspace, typedName, now = Date.now()) {
      const reading = readLibrary(storage);
      if (reading.blocked) return { ok: false, message: LIBRARY_PROTECTED };
      // An entry past the bounds would be kept but never listed again: refused instead.
      if (
        workspace.leftFile.content.length > MAX_SNAPSHOT_CONTENT ||
        workspace.rightFile.content.length > MAX_SNAPSHOT_CONTENT
      ) {
        return { ok: false, message: LIBRARY_TOO_LONG };
      }
      const name = (
        typedName.trim() ||
        defaultEntryName(workspace.leftFile.filename, workspace.rightFile.filename)
      ).slice(0, MAX_NAME);
      const entry: LibraryEntry = {
        v: 1,
        id: (options.randomId ?? randomEntryId)(),
        name,
        inputStage: workspace.inputStage,
        leftContent: workspace.leftFile.content,
        rightContent: workspace.rightFile.content,
        leftFilename: workspace.leftFile.filename,
        rightFilename: workspace.rightFile.filename,
        mainTab: workspace.mainTab,
        appliedProfile: workspace.appliedProfile,
        ...coreStoredSettings(workspace),
        savedAt: now,
      };
      const failed = write([{ kind: 'entry', index: null, entry, unknown: {} }, ...reading.slots]);
      return failed ? { ok: false, message: failed } : { ok: true, entry };
    },
    delete(id) {
      const reading = readLibrary(storage);
      if (reading.blocked) return { ok: false, message: LIBRARY_PROTECTED };
      const target = reading.slots.find((s) => s.kind === 'entry' && s.entry.id === id);
      if (!target || target.kind !== 'entry')
        return { ok: false, message: '保存した比較が見つかりませんでした' };
      const failed = write(reading.slots.filter((s) => s !== target));
      return failed ? { ok: false, message: failed } : { ok: true, entry: target.entry };
    },
  };
}

/** A saved comparison opened again: shown at once, as it was saved. */
export function workspaceForEntry(entry: LibraryEntry): ComparisonWorkspace {
  return {
    ...createDefaultWorkspace(),
    inputStage: 'results',
    leftFile: { content: entry.leftContent, filename: entry.leftFilename },
    rightFile: { content: entry.rightContent, filename: entry.rightFilename },
    mainTab: entry.mainTab,
    appliedProfile: entry.appliedProfile ?? null,
    ...comparisonSettingsSchema.parse(entry),
    folderEverOpened: entry.mainTab === 'folder',
  };
}

/** "たった今", minutes, hours, days under a week, else the date. */
export function entryAge(savedAt: number, now: number): string {
  const minutes = Math.floor((now - savedAt) / 60_000);
  if (minutes < 1) return 'たった今';
  if (minutes < 60) return `${minutes} 分前`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours} 時間前`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days} 日前`;
  return new Date(savedAt).toLocaleDateString('ja-JP');
}

export const MODE_LABELS: Readonly<Record<ComparisonWorkspace['mainTab'], string>> = {
  diff: '比較',
  merge: 'マージ',
  folder: 'フォルダ',
  git: 'Git',
};

export function matchesSearch(entry: LibraryEntry, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (q === '') return true;
  return [entry.name, entry.leftFilename, entry.rightFilename].some((t) =>
    t.toLowerCase().includes(q),
  );
}
