// The stores beside the autosave slot that keep data they cannot read say so
// through the window's one notice for it.

import { useEffect } from 'react';
import { PROFILES_STORE, type ProtectedDataNotices } from '../protectedData';
import { windowProfileStore } from './useProfiles';

export function useProtectedStores(protectedData: ProtectedDataNotices): void {
  useEffect(() => {
    const profiles = windowProfileStore();
    // The profile store refuses every write while its stored value is unreadable.
    const check = () => {
      if (profiles.getSnapshot().error !== null) protectedData.report(PROFILES_STORE, 'unreadable');
    };
    const unsubscribe = profiles.subscribe(check);
    check();
    return unsubscribe;
  }, [protectedData]);
}
