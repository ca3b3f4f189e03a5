// The controller's tabs: opening, switching and closing them, the reads in
// progress a close or a clear must stop, and the requests to put the
// keyboard somewhere that the window's frame carries out.

import type { Side } from '../model/comparisonWorkspace';
import { findTab, MAX_TABS_MESSAGE } from '../model/sessionTabs';
import type { SessionTabsOwner } from '../model/sessionTabsOwner';
import { unsavedSides } from '../model/sideEdits';
import type { Notices } from '../notices';
import type { SideEditor } from '../edit/sideEditor';

export type FocusRequest =
  | { readonly kind: 'panel'; readonly tabId: string }
  | { readonly kind: 'back' }
  | { readonly kind: 'first-text-area'; readonly tabId: string }
  | { readonly kind: 'slot'; readonly tabId: string; readonly side: 'left' | 'right' };

/** A slot's read in progress, so that clearing can stop it. */
export interface CancellableRead {
  cancel(reason: 'user' | 'superseded' | 'shutdown'): void;
}

export interface TabControl {
  onFocusRequest(listener: (request: FocusRequest) => void): () => void;
  registerRead(tabId: string, side: Side, read: CancellableRead): () => void;
  newTab(): string | undefined;
  activateTab(id: string): void;
  closeTab(id: string): void;
  /**
   * Closes the tab once the user settled its unsaved edits; false when they
   * kept it. A tab without unsaved edits closes at once (the answer is then
   * true, not a promise).
   */
  requestCloseTab(id: string): boolean | Promise<boolean>;
  /** Puts the keyboard in one side's text field of the tab's intake. */
  focusSlot(tabId: string, side: 'left' | 'right'): void;
}

/** What the other parts of the controller use of the tabs' part. */
export interface TabPart {
  readonly control: TabControl;
  requestFocus(request: FocusRequest): void;
  cancelReads(tabId: string, reason: 'user' | 'shutdown', side?: Side): void;
}

export function createTabPart(parts: {
  readonly tabs: SessionTabsOwner;
  readonly notices: Notices;
  readonly edits: SideEditor;
}): TabPart {
  const { tabs, notices, edits } = parts;
  const focusListeners = new Set<(request: FocusRequest) => void>();
  const reads = new Map<string, Set<CancellableRead>>();
  const readKey = (tabId: string, side: Side) => `${side}\u0000${tabId}`;

  const requestFocus = (request: FocusRequest) => {
    for (const listener of [...focusListeners]) listener(request);
  };
  const cancelReads = (tabId: string, reason: 'user' | 'shutdown', side?: Side) => {
    for (const s of side ? [side] : (['left', 'right'] as const)) {
      for (const read of [...(reads.get(readKey(tabId, s)) ?? [])]) read.cancel(reason);
    }
  };

  const control: TabControl = {
    onFocusRequest(listener) {
      focusListeners.add(listener);
      return () => focusListeners.delete(listener);
    },
    registerRead(tabId, side, read) {
      const key = readKey(tabId, side);
      const set = reads.get(key) ?? new Set();
      set.add(read);
      reads.set(key, set);
      return () => {
        set.delete(read);
        if (set.size === 0) reads.delete(key);
      };
    },
    newTab() {
      const id = tabs.addTab();
      if (id === undefined) notices.warning(MAX_TABS_MESSAGE);
      return id;
    },
    activateTab(id) {
      if (id === tabs.getState().activeTabId || !findTab(tabs.getState(), id)) return;
      notices.dismissAll();
      tabs.activateTab(id);
    },
    closeTab(id) {
      cancelReads(id, 'shutdown');
      tabs.closeTab(id);
      edits.forgetTab(id);
    },
    requestCloseTab(id) {
      const w = findTab(tabs.getState(), id)?.workspace;
      if (!w || unsavedSides(w).length === 0) {
        control.closeTab(id);
        return true;
      }
      return edits.mayCloseTab(id).then((close) => {
        if (close) control.closeTab(id);
        return close;
      });
    },
    focusSlot(tabId, side) {
      requestFocus({ kind: 'slot', tabId, side });
    },
  };
  return { control, requestFocus, cancelReads };
}
