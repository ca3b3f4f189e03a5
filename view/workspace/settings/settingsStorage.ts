// The settings' small keys in the page's storage. Reading and writing never
// fail loudly: a storage error reads as absent and a failed write is dropped.
// A key a later version of the program has taken over (its ".v2" form is
// there) is left alone, and so is an unreadable storage; both are told once
// through the window's protected-data notice.

import type { ProtectedStore, ProtectionReason } from '../protectedData';

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem?(key: string): void;
}

export const SETTINGS_STORE: ProtectedStore = {
  id: 'settings',
  wording: {
    subject: '表示と接続の設定',
    consequence: 'この画面で変えた設定は保存されず、再起動すると元に戻ります。',
  },
};

/** The key a later format would use: "kelvorin.density.v1" → "kelvorin.density.v2". */
export function laterVersionKey(key: string): string | null {
  const match = /^(.*\.v)(\d+)$/.exec(key);
  return match ? `${match[1]}${Number(match[2]) + 1}` : null;
}

export interface SettingsStorage {
  read(key: string): string | null;
  write(key: string, value: string): void;
  remove(key: string): void;
}

export function createSettingsStorage(
  storage: () => KeyValueStorage,
  report: (store: ProtectedStore, reason: ProtectionReason) => void = () => undefined,
): SettingsStorage {
  const guarded = new Set<string>();
  const newer = (key: string): boolean => {
    const later = laterVersionKey(key);
    if (later === null) return false;
    try {
      if (storage().getItem(later) === null) return false;
    } catch {
      return false;
    }
    guarded.add(key);
    report(SETTINGS_STORE, 'newer');
    return true;
  };
  return {
    read(key) {
      try {
        if (newer(key)) return null;
        return storage().getItem(key);
      } catch {
        report(SETTINGS_STORE, 'unreadable');
        return null;
      }
    },
    write(key, value) {
      if (guarded.has(key) || newer(key)) return;
      try {
        storage().setItem(key, value);
      } catch {
        // A full or refused storage: the choice holds for this window only.
      }
    },
    remove(key) {
      if (guarded.has(key)) return;
      try {
        storage().removeItem?.(key);
      } catch {
        // as for write
      }
    },
  };
}
