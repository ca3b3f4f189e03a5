import { useEffect } from 'react';
import { isNativeHost } from '../../native/bridge';
import { windowNetworkLog } from '../ai/networkLog';
import { nativeUpdater, updateNotices } from './nativeUpdates';
import { startUpdateCheck } from './updateFlow';

/** In the desktop program, asks once at start whether a newer version exists. */
export function useUpdateCheck(): void {
  useEffect(() => {
    if (!isNativeHost()) return;
    return startUpdateCheck({
      updater: nativeUpdater,
      notices: updateNotices,
      record: (address) => windowNetworkLog.record('update-check', address, null),
    });
  }, []);
}
