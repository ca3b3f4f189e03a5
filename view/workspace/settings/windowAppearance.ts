// The one appearance store of this window, and the desktop's colour scheme:
// the portal through the program's native core, or the engine's own media
// query in a plain browser.

import { useSyncExternalStore } from 'react';
import { invokeCommand, isNativeHost, listenNativeEvent } from '../../native/bridge';
import { applyAppearance, readSystemScheme, type SystemScheme } from './appearance';
import { AppearanceStore, type SystemSchemeSource } from './appearanceStore';
import { windowSettingsStorage } from './windowSettings';

export const COLOR_SCHEME_EVENT = 'appearance://color-scheme' as const;

function schemeOf(payload: unknown): SystemScheme {
  const scheme = (payload as { scheme?: unknown } | null)?.scheme;
  return readSystemScheme(scheme);
}

const portalScheme: SystemSchemeSource = {
  current: async () => schemeOf(await invokeCommand('native_color_scheme', {})),
  listen: (changed) =>
    listenNativeEvent(COLOR_SCHEME_EVENT, (payload) => changed(schemeOf(payload))),
};

const mediaScheme: SystemSchemeSource = {
  current: async () => {
    if (typeof matchMedia !== 'function') return 'none';
    if (matchMedia('(prefers-color-scheme: light)').matches) return 'light';
    return matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'none';
  },
  listen: (changed) => {
    if (typeof matchMedia !== 'function') return () => undefined;
    const query = matchMedia('(prefers-color-scheme: light)');
    const onChange = () => changed(query.matches ? 'light' : 'dark');
    query.addEventListener('change', onChange);
    return () => query.removeEventListener('change', onChange);
  },
};

let store: AppearanceStore | null = null;

export function windowAppearance(): AppearanceStore {
  store ??= new AppearanceStore({
    storage: windowSettingsStorage(),
    events: window,
    system: isNativeHost() ? portalScheme : mediaScheme,
    apply: (state) => applyAppearance(state),
  });
  return store;
}

export function useAppearance() {
  const s = windowAppearance();
  return useSyncExternalStore(s.subscribe, s.getSnapshot, s.getSnapshot);
}
