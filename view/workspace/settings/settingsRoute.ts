// Whether the settings page is shown, and which section to bring into view.
// Other parts of the window open it by the event "kelvorin:open-settings".

import { useSyncExternalStore } from 'react';

export type SettingsSection =
  'appearance' | 'comparison' | 'ai' | 'network' | 'profiles' | 'storage' | 'about';

export const OPEN_SETTINGS_EVENT = 'kelvorin:open-settings';

export interface SettingsRoute {
  readonly open: boolean;
  readonly section: SettingsSection | null;
  /** Grows with every opening, so that the same section can be brought into view again. */
  readonly visit: number;
}

let route: SettingsRoute = { open: false, section: null, visit: 0 };
const listeners = new Set<() => void>();

function set(next: SettingsRoute) {
  route = next;
  for (const listener of [...listeners]) listener();
}

export function openSettings(section: SettingsSection | null = null): void {
  set({ open: true, section, visit: route.visit + 1 });
}

export function closeSettings(): void {
  if (route.open) set({ ...route, open: false });
}

/** Asks the window to open the settings, from code that does not import this module's state. */
export function requestSettings(section: SettingsSection | null = null): void {
  window.dispatchEvent(new CustomEvent(OPEN_SETTINGS_EVENT, { detail: { section } }));
}

export function listenForSettingsRequests(target: Window = window): () => void {
  const onRequest = (event: Event) => {
    const section = (event as CustomEvent<{ section?: SettingsSection | null }>).detail?.section;
    openSettings(section ?? null);
  };
  target.addEventListener(OPEN_SETTINGS_EVENT, onRequest);
  return () => target.removeEventListener(OPEN_SETTINGS_EVENT, onRequest);
}

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};
const snapshot = () => route;

export function useSettingsRoute(): SettingsRoute {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
