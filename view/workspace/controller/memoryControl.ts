// What the controller keeps beyond the window: the autosave slot of the
// active tab, the other open tabs, the library and recent comparisons, and
// the word, once per window, that a store protects data it cannot read.
// Everything kept is written out when the page hides or the window closes.

import { onBeforeWindowClose } from '../../native/beforeWindowClose';
import {
  createSessionAutosave,
  type SessionAutosave,
  type SlotStorage,
} from '../autosave/sessionAutosave';
import type { DurabilityCheck } from '../autosave/storageCheck';
import type { OpenTabsBackend } from '../autosave/openTabsStore';
import type { ReopenNativeSource } from '../library/nativeTabRestore';
import { createWorkspaceMemory, type WorkspaceMemory } from '../library/workspaceMemory';
import type { SessionTabsOwner } from '../model/sessionTabsOwner';
import type { Notices } from '../notices';
import {
  createProtectedDataNotices,
  SESSION_STORE,
  type ProtectedDataNotices,
} from '../protectedData';

export const AUTOSAVE_FAILED_TITLE = 'セッションを自動保存できませんでした';
export const AUTOSAVE_FAILED_DESCRIPTION =
  'ブラウザの保存容量を超過したか、プライベートブラウジングなどでストレージが無効です。リロードすると比較内容は復元されません。';

export interface MemoryDeps {
  readonly storage: SlotStorage | null;
  readonly notices: Notices;
  readonly confirm: (message: string) => Promise<boolean>;
  readonly checkDurable?: DurabilityCheck;
  readonly memoryStorage?: (SlotStorage & { flush?(): Promise<void> }) | null;
  readonly openTabs?: OpenTabsBackend | null;
  readonly reopenNativeSource?: ReopenNativeSource;
}

/** The active tab's slot, there before the tabs: they start from what it restores. */
export interface SessionMemory {
  readonly protectedData: ProtectedDataNotices;
  readonly autosave: SessionAutosave;
}

export function keepSession(deps: MemoryDeps): SessionMemory {
  const { notices } = deps;
  const protectedData = createProtectedDataNotices(notices);
  const autosave = createSessionAutosave({
    storage: deps.storage,
    onSaveFailure: () =>
      notices.warning(AUTOSAVE_FAILED_TITLE, { description: AUTOSAVE_FAILED_DESCRIPTION }),
    largeTextsKeptElsewhere: Boolean(deps.openTabs),
    onBlocked: (reason) => protectedData.report(SESSION_STORE, reason),
    checkDurable: deps.checkDurable,
  });
  return { protectedData, autosave };
}

export interface KeptMemory {
  readonly memory: WorkspaceMemory;
  /** Starts keeping, once the window's protected-data word is ready; the answer stops it. */
  setUp(): () => void;
  /** Writes out what is kept, without waiting for it. */
  tearDown(): void;
}

export function keepMemory(
  deps: MemoryDeps,
  session: SessionMemory,
  tabs: SessionTabsOwner,
): KeptMemory {
  const { autosave, protectedData } = session;
  const memory = createWorkspaceMemory({
    tabs,
    notices: deps.notices,
    confirm: deps.confirm,
    protectedData,
    storage: deps.memoryStorage === undefined ? deps.storage : deps.memoryStorage,
    openTabs: deps.openTabs,
    dropUnknownFields: () => autosave.dropUnknownFields(),
    reopenNativeSource: deps.reopenNativeSource,
  });
  const flushOnHide = () => autosave.flush();
  return {
    memory,
    setUp() {
      const stops = [
        memory.setUp(),
        tabs.onActiveComparisonChange(() => autosave.dropUnknownFields()),
        onBeforeWindowClose(async () => {
          autosave.flush();
          await Promise.all([memory.flush(), deps.memoryStorage?.flush?.()]);
        }),
      ];
      if (typeof window !== 'undefined') {
        window.addEventListener('pagehide', flushOnHide);
        stops.push(() => window.removeEventListener('pagehide', flushOnHide));
      }
      return () => {
        for (const stop of stops) stop();
      };
    },
    tearDown() {
      autosave.flush();
      void memory.flush();
    },
  };
}
