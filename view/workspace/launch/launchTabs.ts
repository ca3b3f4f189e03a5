// Which tabs a command line opened and waits on: closing such a tab ends the
// launch's wait, and a merge tab can save its result for the launch.

import { useSyncExternalStore } from 'react';
import type { TabStore } from '../../contract';

export interface LaunchTab {
  readonly requestId: string;
  readonly mode: 'files' | 'merge' | 'folders' | 'single' | 'link';
  /** The merge output's file name, for the save button's notice. */
  readonly outputName?: string;
}

export type LaunchSaver = (tabId: string, text: string) => Promise<void>;

export class LaunchTabs implements TabStore {
  private readonly tabs = new Map<string, LaunchTab>();
  private readonly listeners = new Set<() => void>();
  private closed: (tab: LaunchTab) => void = () => {};
  private saver: LaunchSaver | null = null;
  private version = 0;

  /** Set once by the window's launch handling. */
  connect(closed: (tab: LaunchTab) => void, saver: LaunchSaver): void {
    this.closed = closed;
    this.saver = saver;
  }

  track(tabId: string, tab: LaunchTab): void {
    this.tabs.set(tabId, tab);
    this.publish();
  }

  /** Forgets a tab without reporting it closed (its launch is already settled). */
  release(tabId: string): void {
    if (this.tabs.delete(tabId)) this.publish();
  }

  tabOf(tabId: string): LaunchTab | undefined {
    return this.tabs.get(tabId);
  }

  save(tabId: string, text: string): Promise<void> {
    if (!this.saver) return Promise.reject(new Error('launch saving is not connected'));
    return this.saver(tabId, text);
  }

  keepTabs(tabIds: readonly string[]): void {
    const keep = new Set(tabIds);
    for (const [tabId, tab] of [...this.tabs]) {
      if (keep.has(tabId)) continue;
      this.tabs.delete(tabId);
      this.closed(tab);
      this.publish();
    }
  }

  shutdown(): void {
    // The program settles every launch itself as the window closes.
    this.tabs.clear();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): number => this.version;

  private publish(): void {
    this.version += 1;
    for (const listener of this.listeners) listener();
  }
}

export const createLaunchTabs = () => new LaunchTabs();

/** The tab's launch, if a command line opened it. */
export function useLaunchTab(store: LaunchTabs, tabId: string): LaunchTab | undefined {
  useSyncExternalStore(store.subscribe, store.getSnapshot);
  return store.tabOf(tabId);
}
