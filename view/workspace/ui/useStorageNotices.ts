import { useEffect } from 'react';
import { invokeCommand, isNativeHost } from '../../native/bridge';
import { windowWorkspaceStorage } from '../autosave/workspaceDatabase';
import { screenNotices } from '../notices';
import {
  DATABASE_FALLBACK_DESCRIPTION,
  DATABASE_FALLBACK_TITLE,
  tellStorageReport,
  WRITE_FAILED_DESCRIPTION,
  WRITE_FAILED_TITLE,
} from '../storageNotices';

let told = false;

/** Says once per window what the data folder's check found, and when the database fails a write. */
export function useStorageNotices(): void {
  useEffect(() => {
    const storage = windowWorkspaceStorage();
    if (!told) {
      told = true;
      if (storage.state === 'fallback' && typeof indexedDB !== 'undefined') {
        screenNotices.warning(DATABASE_FALLBACK_TITLE, {
          description: DATABASE_FALLBACK_DESCRIPTION,
          persistent: true,
        });
      }
      if (isNativeHost()) {
        invokeCommand('native_storage_report', {}).then(
          (report) => tellStorageReport(report, screenNotices),
          (error: unknown) => console.warn('the storage report could not be read', error),
        );
      }
    }
    return storage.onWriteFailure(() =>
      screenNotices.warning(WRITE_FAILED_TITLE, {
        description: WRITE_FAILED_DESCRIPTION,
        persistent: true,
      }),
    );
  }, []);
}
