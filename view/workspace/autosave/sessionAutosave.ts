// The autosave slot of a window: the active tab's comparison is written a
// short while after the user stops changing it, and read back at start.
// Data this version cannot read safely is never overwritten: the slot stays
// blocked until the user starts over (clear, sample, a file from a folder).
// A save is checked after it is made; a slot that could not take the
// comparison of now is removed, so that a restart never brings back an older
// state as if it were the last one.

import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import type { ProtectionReason } from '../protectedData';
import type { DurabilityCheck } from './storageCheck';
import {
  buildSnapshotText,
  MAX_SNAPSHOT_TEXT,
  readSnapshotText,
  sameSavedFields,
  savedFieldsOf,
  SESSION_SLOT_KEY,
  workspaceFromSnapshot,
  type SavedFields,
  type UnknownFields,
} from './sessionSnapshot';

export const AUTOSAVE_DELAY_MS = 500;
/** A save that did not stick is tried again this long after, unless a change comes first. */
export const AUTOSAVE_RETRY_MS = 30_000;

export interface SlotStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export type SaveOutcome = 'saved' | 'blocked' | 'tooLarge' | 'unavailable' | 'removed' | 'skipped';

export interface AutosaveOptions {
  readonly storage: SlotStorage | null;
  readonly now?: () => number;
  /** Shown once per window when the slot cannot be written. */
  readonly onSaveFailure?: () => void;
  /**
   * The open-tabs store keeps texts past the slot's limit, so a comparison too large for the
   * slot is not lost and the failure notice would be a false alarm.
   */
  readonly largeTextsKeptElsewhere?: boolean;
  /** The stored slot cannot be read by this version and is protected from writes. */
  readonly onBlocked?: (reason: ProtectionReason) => void;
  /** Confirms after a save that the storage keeps what it accepted. */
  readonly checkDurable?: DurabilityCheck;
}

export interface SessionAutosave {
  /** The first tab's workspace at start. */
  restore(): ComparisonWorkspace;
  /** Called with the active tab's workspace after every change of the tabs. */
  observe(workspace: ComparisonWorkspace): void;
  /** The active comparison became another one: unknown fields are not carried over. */
  dropUnknownFields(): void;
  /** The user started over with the sample texts or a file pair from a folder. */
  liftBlock(): void;
  /** The comparison was cleared: the slot goes and the block is lifted. */
  clear(cleared: ComparisonWorkspace): void;
  /** Writes a pending save now (used on teardown and in tests). */
  flush(): SaveOutcome | null;
  isBlocked(): boolean;
  dispose(): void;
}

function holdsNativeSide(workspace: ComparisonWorkspace): boolean {
  return (
    workspace.leftFile.nativeSource !== undefined || workspace.rightFile.nativeSource !== undefined
  );
}

export function createSessionAutosave(options: AutosaveOptions): SessionAutosave {
  const { storage } = options;
  const now = options.now ?? Date.now;
  let blocked = false;
  let unknownFields: UnknownFields = {};
  /** The stored text as we last read or wrote it; another writer shows as a difference. */
  let lastText: string | null = null;
  let observed: SavedFields | null = null;
  let pending: SavedFields | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let warned = false;
  /** Counts writes, so that a late answer of a check is ignored once another write followed. */
  let writes = 0;

  const warnOnce = () => {
    if (warned) return;
    warned = true;
    options.onSaveFailure?.();
  };

  const cancelTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  const readStored = (): string | null => storage!.getItem(SESSION_SLOT_KEY);

  const block = (kind: 'corrupt' | 'unsupported') => {
    blocked = true;
    options.onBlocked?.(kind === 'unsupported' ? 'newer' : 'unreadable');
  };

  const retryLater = (fields: SavedFields) => {
    if (timer !== null || pending !== null) return;
    pending = fields;
    timer = setTimeout(() => {
      timer = null;
      autosave.flush();
    }, AUTOSAVE_RETRY_MS);
  };

  /** The slot no longer holds the comparison of now: what it holds must not come back. */
  const failed = (fields: SavedFields, outcome: 'tooLarge' | 'unavailable'): SaveOutcome => {
    if (outcome === 'unavailable' || !options.largeTextsKeptElsewhere) warnOnce();
    if (!blocked) removeSlot();
    if (outcome === 'unavailable') retryLater(fields);
    return outcome;
  };

  const confirmKept = (fields: SavedFields, write: number) => {
    if (!options.checkDurable) return;
    void options.checkDurable().then((kept) => {
      if (kept || write !== writes) return;
      warnOnce();
      retryLater(fields);
    });
  };

  const removeSlot = (): boolean => {
    if (!storage) return false;
    try {
      storage.removeItem(SESSION_SLOT_KEY);
      lastText = null;
      return true;
    } catch {
      return false;
    }
  };

  const write = (fields: SavedFields): SaveOutcome => {
    writes += 1;
    if (!storage) {
      warnOnce();
      return 'unavailable';
    }
    try {
      const stored = readStored();
      if (stored !== lastText) {
        const reading = readSnapshotText(stored);
        if (reading.kind === 'migrated') unknownFields = reading.unknownFields;
        else if (reading.kind === 'empty') unknownFields = {};
        else if (!blocked) block(reading.kind);
        lastText = stored;
      }
      if (blocked) return 'blocked';
      // Both texts alone past the limit: no need to build a record of many megabytes to know.
      if (fields.leftContent.length + fields.rightContent.length > MAX_SNAPSHOT_TEXT) {
        return failed(fields, 'tooLarge');
      }
      const text = buildSnapshotText(fields, unknownFields, now());
      if (text.length > MAX_SNAPSHOT_TEXT) return failed(fields, 'tooLarge');
      storage.setItem(SESSION_SLOT_KEY, text);
      // A storage that accepts a write and keeps nothing shows here or in the check.
      if (readStored() !== text) return failed(fields, 'unavailable');
      lastText = text;
      confirmKept(fields, writes);
      return 'saved';
    } catch {
      return failed(fields, 'unavailable');
    }
  };

  const autosave: SessionAutosave = {
    restore() {
      let text: string | null = null;
      try {
        text = storage ? readStored() : null;
      } catch {
        text = null;
      }
      lastText = text;
      const reading = readSnapshotText(text);
      if (reading.kind === 'corrupt' || reading.kind === 'unsupported') block(reading.kind);
      const workspace =
        reading.kind === 'migrated'
          ? workspaceFromSnapshot(reading.snapshot)
          : createDefaultWorkspace();
      if (reading.kind === 'migrated') unknownFields = reading.unknownFields;
      observed = savedFieldsOf(workspace);
      return workspace;
    },
    observe(workspace) {
      if (holdsNativeSide(workspace)) {
        cancelTimer();
        pending = null;
        observed = null;
        // Data of unknown shape is left alone even now; ours goes.
        if (!blocked) removeSlot();
        return;
      }
      const fields = savedFieldsOf(workspace);
      if (observed && sameSavedFields(observed, fields)) return;
      observed = fields;
      pending = fields;
      cancelTimer();
      timer = setTimeout(() => {
        timer = null;
        autosave.flush();
      }, AUTOSAVE_DELAY_MS);
    },
    dropUnknownFields() {
      unknownFields = {};
    },
    liftBlock() {
      if (!blocked) return;
      blocked = false;
      unknownFields = {};
      try {
        lastText = storage ? readStored() : null;
      } catch {
        lastText = null;
      }
    },
    clear(cleared) {
      cancelTimer();
      pending = null;
      observed = savedFieldsOf(cleared);
      blocked = false;
      unknownFields = {};
      removeSlot();
    },
    flush() {
      cancelTimer();
      if (pending === null) return null;
      const fields = pending;
      pending = null;
      return write(fields);
    },
    isBlocked: () => blocked,
    dispose() {
      cancelTimer();
      pending = null;
    },
  };
  return autosave;
}

/** The window's storage, or null where storage is switched off. */
export function windowStorage(): SlotStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}
