// Tab ids are never reused within a window, so a fresh id is drawn again when
// it collides with one already issued.

import { SessionTabsModelError } from './sessionTabsError';

const MAX_DRAWS = 32;

export type DrawTabId = () => string;

export interface TabIdPlatform {
  readonly randomUUID?: () => string;
  readonly now?: () => number;
}

/** The per-window source of candidate ids. */
export function createTabIdSource(platform: TabIdPlatform = defaultPlatform()): DrawTabId {
  let counter = 0;
  const now = platform.now ?? Date.now;
  return () => {
    if (platform.randomUUID) return `comparison-${platform.randomUUID()}`;
    counter += 1;
    return `comparison-${now().toString(36)}-${counter.toString(36)}`;
  };
}

function defaultPlatform(): TabIdPlatform {
  const c = globalThis.crypto;
  return typeof c?.randomUUID === 'function' ? { randomUUID: () => c.randomUUID() } : {};
}

/** Draws until the id is new in this window, at most 32 times. */
export function freshTabId(used: readonly string[], draw: DrawTabId): string {
  const issued = new Set(used);
  for (let i = 0; i < MAX_DRAWS; i += 1) {
    const id = draw();
    if (!issued.has(id)) return id;
  }
  throw new SessionTabsModelError('duplicate-id', '一意な比較タブIDを生成できませんでした');
}
