// What the window's frame starts for the settings: the appearance on the
// document, the protected-data notices of the settings storage, and requests
// from elsewhere to open the settings page.

import { useEffect } from 'react';
import type { ProtectedDataNotices } from '../protectedData';
import { resolveTheme } from './appearance';
import { listenForSettingsRequests } from './settingsRoute';
import { useAppearance, windowAppearance } from './windowAppearance';
import { reportSettingsProtectionTo } from './windowSettings';

export function useSettingsShell(protectedData: ProtectedDataNotices): 'light' | 'dark' {
  useEffect(() => {
    reportSettingsProtectionTo((store, reason) => protectedData.report(store, reason));
  }, [protectedData]);
  useEffect(() => {
    const store = windowAppearance();
    store.start();
    const stopRequests = listenForSettingsRequests();
    return () => {
      stopRequests();
      store.stop();
    };
  }, []);
  const appearance = useAppearance();
  return resolveTheme(appearance.theme, appearance.system);
}
