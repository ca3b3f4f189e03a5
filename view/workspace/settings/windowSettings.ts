// The settings storage of this window. Its protection notices wait for the
// workspace's notice channel, which the shell connects at start.

import type { ProtectedStore, ProtectionReason } from '../protectedData';
import { windowWorkspaceStorage } from '../autosave/workspaceDatabase';
import { createSettingsStorage, type SettingsStorage } from './settingsStorage';

let reporter: ((store: ProtectedStore, reason: ProtectionReason) => void) | null = null;
const held: [ProtectedStore, ProtectionReason][] = [];

/** Connects the notices; reports made before are passed on now. */
export function reportSettingsProtectionTo(
  report: (store: ProtectedStore, reason: ProtectionReason) => void,
): void {
  reporter = report;
  for (const [store, reason] of held.splice(0)) report(store, reason);
}

let storage: SettingsStorage | null = null;

export function windowSettingsStorage(): SettingsStorage {
  storage ??= createSettingsStorage(
    () => windowWorkspaceStorage(),
    (store, reason) => {
      if (reporter) reporter(store, reason);
      else held.push([store, reason]);
    },
  );
  return storage;
}
