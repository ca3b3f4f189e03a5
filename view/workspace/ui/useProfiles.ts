// The comparison profiles of the window: one store over the page's storage,
// read by every component that offers profiles. A change made through
// another store of this window announces itself by "kelvorin:profiles-changed"
// and is read again here; changes from other windows the store hears itself.

import { windowWorkspaceStorage } from '../autosave/workspaceDatabase';
import { createContext, createElement, useCallback, useContext, useSyncExternalStore } from 'react';
import type { ReactNode } from 'react';
import {
  PROFILES_CHANGED_EVENT,
  ProfileStore,
  type ProfileStorage,
  type ProfileStoreSnapshot,
} from '../../text/profiles/profileStore';

// Reached at each call, so that a page whose storage is refused fails inside
// the store, which then offers the built-ins and says why.
const pageStorage: ProfileStorage = {
  getItem: (key) => windowWorkspaceStorage().getItem(key),
  setItem: (key, value) => windowWorkspaceStorage().setItem(key, value),
};

let windowStore: ProfileStore | null = null;

/** The one profile store of this window, made on first use. */
export function windowProfileStore(): ProfileStore {
  windowStore ??= new ProfileStore({ storage: pageStorage, events: window });
  return windowStore;
}

const ProfileStoreContext = createContext<ProfileStore | null>(null);

/** Puts another store in place of the window's (tests, a second root). */
export function ProfileStoreProvider({
  store,
  children,
}: {
  store: ProfileStore;
  children: ReactNode;
}) {
  return createElement(ProfileStoreContext.Provider, { value: store }, children);
}

export function useProfileStore(): ProfileStore {
  return useContext(ProfileStoreContext) ?? windowProfileStore();
}

/** Built-ins first, then the stored profiles, and the read failure to show. */
export function useProfiles(): ProfileStoreSnapshot {
  const store = useProfileStore();
  const subscribe = useCallback(
    (listener: () => void) => {
      const unsubscribe = store.subscribe(listener);
      const reread = () => void store.list();
      window.addEventListener(PROFILES_CHANGED_EVENT, reread);
      // Storage may have changed while nobody was listening.
      reread();
      return () => {
        unsubscribe();
        window.removeEventListener(PROFILES_CHANGED_EVENT, reread);
      };
    },
    [store],
  );
  return useSyncExternalStore(subscribe, store.getSnapshot, store.getSnapshot);
}
