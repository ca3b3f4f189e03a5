// Recent comparisons: up to twenty file pairs remembered by their metadata
// and settings only, never their contents or paths. The store is strict: a
// value it cannot read, or one of a newer format, is left exactly as it is
// and every write is refused, so that nothing stored elsewhere is lost.

import { z } from 'zod';
import { coreSettingsFields } from '../model/comparisonSettings';
import type { SourceMetadata } from '../model/comparisonWorkspace';

export const RECENT_KEY = 'kelvorin.recentComparisons.v1';
export const RECENT_CHANGED_EVENT = 'kelvorin:recent-comparisons-changed';
export const MAX_RECENTS = 20;
const MAX_ID = 512;

export const RECENT_UNAVAILABLE = '最近使った比較のストレージを利用できません。';
export const RECENT_PROTECTED =
  '最近使った比較を安全に読み取れないため、元データを保護して書き込みを停止しました。';
export const RECENT_ID_REQUIRED = 'A valid recent-comparison ID is required';

const isoTimestamp = z
  .string()
  .refine((s) => !Number.isNaN(Date.parse(s)) && /^\d{4}-\d\d-\d\dT/u.test(s), {
    message: 'Invalid ISO timestamp',
  });

const metadataSchema = z.strictObject({
  name: z.string().min(1).max(4096),
  sizeBytes: z.number().int().min(0).max(Number.MAX_SAFE_INTEGER),
  modifiedAt: isoTimestamp.nullable(),
  picker: z.enum(['web', 'native']),
});

const settingsFields = {
  left: metadataSchema,
  right: metadataSchema,
  mainTab: z.enum(['diff', 'merge']),
  ...coreSettingsFields,
};

const samePicker = (r: { left: SourceMetadata; right: SourceMetadata }) =>
  r.left.picker === r.right.picker;
const PICKER_MESSAGE = 'Both files must use the same picker';

export const recentInputSchema = z
  .strictObject(settingsFields)
  .refine(samePicker, { message: PICKER_MESSAGE, path: ['right', 'picker'] });

const recordSchema = z
  .strictObject({
    id: z.string().min(1).max(MAX_ID),
    ...settingsFields,
    lastOpenedAt: isoTimestamp,
  })
  .refine(samePicker, { message: PICKER_MESSAGE, path: ['right', 'picker'] });

export type RecentInput = z.infer<typeof recentInputSchema>;
export type RecentRecord = z.infer<typeof recordSchema>;

export const sourcePairKey = (r: Pick<RecentRecord, 'left' | 'right'>): string =>
  JSON.stringify([
    r.left.picker,
    r.left.name,
    r.left.sizeBytes,
    r.left.modifiedAt,
    r.right.picker,
    r.right.name,
    r.right.sizeBytes,
    r.right.modifiedAt,
  ]);

const storeSchema = z
  .strictObject({
    schemaVersion: z.literal(1),
    records: z.array(recordSchema).max(MAX_RECENTS),
  })
  .superRefine((store, ctx) => {
    const ids = new Set<string>();
    const pairs = new Set<string>();
    store.records.forEach((record, index) => {
      if (ids.has(record.id)) {
        ctx.addIssue({
          code: 'custom',
          message: 'Duplicate recent-comparison ID',
          path: ['records', index, 'id'],
        });
      }
      const pair = sourcePairKey(record);
      if (pairs.has(pair)) {
        ctx.addIssue({
          code: 'custom',
          message: 'Duplicate recent-comparison source pair',
          path: ['records', index],
        });
      }
      ids.add(record.id);
      pairs.add(pair);
    });
  });

export type RecentStatus =
  'ready' | 'empty' | 'corrupt' | 'unsupported-version' | 'storage-unavailable';

export interface RecentLoad {
  readonly status: RecentStatus;
  readonly records: readonly RecentRecord[];
  readonly writable: boolean;
}

export type RecentFailureReason = 'invalid-input' | 'storage-unavailable' | 'protected-storage';

export type RecentResult<T> =
  | ({
      readonly ok: true;
      readonly records: readonly RecentRecord[];
      readonly changed: boolean;
    } & T)
  | {
      readonly ok: false;
      readonly records: readonly RecentRecord[];
      readonly reason: RecentFailureReason;
      readonly message: string;
    };

export interface RecentStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface RecentStoreOptions {
  readonly storage: RecentStorage | null;
  readonly randomId?: () => string;
  /** Announces a successful write to the window. */
  readonly announce?: () => void;
}

const newestFirst = (a: RecentRecord, b: RecentRecord) =>
  Date.parse(b.lastOpenedAt) - Date.parse(a.lastOpenedAt);

/** Each issue as its dotted path (or "value"), ": " and its message, joined by "; ". */
export function issuesText(error: z.ZodError): string {
  return error.issues
    .map((issue) => `${issue.path.length > 0 ? issue.path.join('.') : 'value'}: ${issue.message}`)
    .join('; ');
}

export function readRecentText(read: () => string | null): RecentLoad {
  let text: string | null;
  try {
    text = read();
  } catch {
    return { status: 'storage-unavailable', records: [], writable: false };
  }
  if (text === null) return { status: 'empty', records: [], writable: true };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { status: 'corrupt', records: [], writable: false };
  }
  if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)) {
    const version = (parsed as Record<string, unknown>).schemaVersion;
    if (typeof version === 'number' && Number.isInteger(version) && version !== 1) {
      return { status: 'unsupported-version', records: [], writable: false };
    }
  }
  const result = storeSchema.safeParse(parsed);
  if (!result.success) return { status: 'corrupt', records: [], writable: false };
  return {
    status: 'ready',
    records: [...result.data.records].sort(newestFirst),
    writable: true,
  };
}

let fallbackCounter = 0;
function defaultRandomId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') {
    return crypto.randomUUID();
  }
  fallbackCounter += 1;
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36)).join(
    '',
  );
  return `${Date.now().toString(36)}-${random}-${fallbackCounter}`;
}

export interface RecentStore {
  load(): RecentLoad;
  record(
    input: RecentInput,
    options?: { now?: Date; replaceId?: string },
  ): RecentResult<{ readonly record: RecentRecord }>;
  delete(id: string): RecentResult<object>;
  clear(): RecentResult<object>;
}

export function createRecentStore(options: RecentStoreOptions): RecentStore {
  const { storage } = options;
  const randomId = options.randomId ?? defaultRandomId;
  const load = () =>
    storage
      ? readRecentText(() => storage.getItem(RECENT_KEY))
      : ({ status: 'storage-unavailable', records: [], writable: false } as RecentLoad);

  const refuse = (current: RecentLoad) =>
    ({
      ok: false,
      records: current.records,
      reason:
        current.status === 'storage-unavailable' ? 'storage-unavailable' : 'protected-storage',
      message: current.status === 'storage-unavailable' ? RECENT_UNAVAILABLE : RECENT_PROTECTED,
    }) as const;

  const write = (records: RecentRecord[], current: RecentLoad) => {
    const next = { schemaVersion: 1 as const, records };
    const checked = storeSchema.safeParse(next);
    if (!checked.success) {
      return {
        ok: false,
        records: current.records,
        reason: 'invalid-input',
        message: issuesText(checked.error),
      } as const;
    }
    try {
      storage!.setItem(RECENT_KEY, JSON.stringify(next));
    } catch (error) {
      return {
        ok: false,
        records: current.records,
        reason: 'storage-unavailable',
        message: error instanceof Error ? error.message : String(error),
      } as const;
    }
    options.announce?.();
    return null;
  };

  return {
    load,
    record(input, opts = {}) {
      const current0 = load();
      const parsed = recentInputSchema.safeParse(input);
      const now = opts.now ?? new Date();
      const problems: string[] = [];
      if (!parsed.success) problems.push(issuesText(parsed.error));
      if (!(now instanceof Date) || Number.isNaN(now.getTime())) problems.push('now: Invalid date');
      if (
        opts.replaceId !== undefined &&
        (opts.replaceId.length < 1 || opts.replaceId.length > MAX_ID)
      ) {
        problems.push('replaceId: A valid recent-comparison ID is required');
      }
      if (problems.length > 0 || !parsed.success) {
        return {
          ok: false,
          records: current0.records,
          reason: 'invalid-input',
          message: problems.join('; '),
        };
      }
      const current = current0;
      if (!current.writable) return refuse(current);
      const newest = current.records.reduce(
        (max, r) => Math.max(max, Date.parse(r.lastOpenedAt)),
        -Infinity,
      );
      const time = Math.max(now.getTime(), newest + 1);
      const pair = sourcePairKey(parsed.data);
      const replaced =
        opts.replaceId !== undefined
          ? current.records.find((r) => r.id === opts.replaceId)
          : undefined;
      const samePair = current.records.find((r) => sourcePairKey(r) === pair);
      let id = replaced?.id ?? samePair?.id;
      if (id === undefined) {
        const used = new Set(current.records.map((r) => r.id));
        do id = randomId();
        while (used.has(id));
      }
      const record: RecentRecord = {
        id,
        ...parsed.data,
        lastOpenedAt: new Date(time).toISOString(),
      };
      const others = current.records.filter(
        (r) => r.id !== replaced?.id && r.id !== id && sourcePairKey(r) !== pair,
      );
      const records = [record, ...others].sort(newestFirst).slice(0, MAX_RECENTS);
      const failed = write(records, current);
      if (failed) return failed;
      return { ok: true, records, changed: true, record };
    },
    delete(id) {
      const current = load();
      if (typeof id !== 'string' || id.length < 1 || id.length > MAX_ID) {
        return {
          ok: false,
          records: current.records,
          reason: 'invalid-input',
          message: RECENT_ID_REQUIRED,
        };
      }
      if (!current.writable) return refuse(current);
      if (!current.records.some((r) => r.id === id)) {
        return { ok: true, records: current.records, changed: false };
      }
      const records = current.records.filter((r) => r.id !== id);
      const failed = write(records, current);
      return failed ?? { ok: true, records, changed: true };
    },
    clear() {
      const current = load();
      if (!current.writable) return refuse(current);
      if (current.records.length === 0) return { ok: true, records: [], changed: false };
      const failed = write([], current);
      return failed ?? { ok: true, records: [], changed: true };
    },
  };
}
