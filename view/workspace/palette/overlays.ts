// Which of the palette and the shortcut help is open (at most one), and the
// polite announcements of the window's commands.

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

const overlay = store<Overlay>(null);
// A counter beside the text, so that the same words said twice are read twice.
const announcement = store<{ text: string; count: number }>({ text: '', count: 0 });

export const overlays = {
  current: overlay.get,
  toggle: (which: Exclude<Overlay, null>) => overlay.set(overlay.get() === which ? null : which),
  close: () => overlay.set(null),
};

export function announce(text: string): void {
  announcement.set({ text, count: announcement.get().count + 1 });
}

export function useOverlay(): Overlay {
  return useSyncExternalStore(overlay.subscribe, overlay.get, overlay.get);
}

export function useAnnouncement() {
  return useSyncExternalStore(announcement.subscribe, announcement.get, announcement.get);
}
