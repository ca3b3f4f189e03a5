// The window's one live region: what commands did, the counts after a
// comparison, moves between changes and failures are said there, politely
// and once each. Every part of the window may speak through it, so it sits
// below them all; the palette's frame draws the region.

import { useSyncExternalStore } from 'react';

export interface Announcement {
  readonly text: string;
  /** Grows with every announcement, so that the same words said twice are read twice. */
  readonly count: number;
}

let said: Announcement = { text: '', count: 0 };
const listeners = new Set<() => void>();
const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};
const current = () => said;

export function announce(text: string): void {
  said = { text, count: said.count + 1 };
  for (const listener of [...listeners]) listener();
}

export function useAnnouncement(): Announcement {
  return useSyncExternalStore(subscribe, current, current);
}

/** What was said last, and how many times anything was said. */
export function lastAnnouncement(): Announcement {
  return said;
}
