// Which of the palette and the shortcut help is open (at most one). The
// window's announcements live below every part that speaks; they are named
// here too, where the commands have always found them.

import { useSyncExternalStore } from 'react';

export type Overlay = 'palette' | 'help' | null;

function store<T>(initial: T) {
  let value = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set: (next: T) => {
      value = next;
      for (const l of [...listeners]) l();
    },
    subscribe: (l: () => void) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
  };
}

export { announce, useAnnouncement } from '../announcer';

const overlay = store<Overlay>(null);

export const overlays = {
  current: overlay.get,
  toggle: (which: Exclude<Overlay, null>) => overlay.set(overlay.get() === which ? null : which),
  close: () => overlay.set(null),
};

export function useOverlay(): Overlay {
  return useSyncExternalStore(overlay.subscribe, overlay.get, overlay.get);
}
