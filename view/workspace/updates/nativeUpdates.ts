// The native updater through the bridge, and the notices of the update.

import { toast } from 'sonner';
import { invokeCommand, listenNativeEvent } from '../../native/bridge';
import type { NativeUpdater, UpdateNotices, UpdateProgress } from './updateFlow';

export const PROGRESS_EVENT = 'updates://progress' as const;

export const nativeUpdater: NativeUpdater = {
  source: async () => (await invokeCommand('native_update_source', {})).url,
  check: async () => {
    const answer = await invokeCommand('native_update_check', {});
    return answer.available ? { version: answer.version, notes: answer.notes } : null;
  },
  install: async (onProgress) => {
    const stop = listenNativeEvent(PROGRESS_EVENT, (progress: UpdateProgress) =>
      onProgress(progress),
    );
    try {
      await invokeCommand('native_update_install', {});
    } finally {
      stop();
    }
  },
  relaunch: async () => void (await invokeCommand('native_relaunch', {})),
  release: async () => void (await invokeCommand('native_update_release', {})),
};

export const updateNotices: UpdateNotices = {
  offer: (id, title, description, onUpdate) =>
    void toast.info(title, {
      id,
      description,
      duration: Infinity,
      action: { label: '更新', onClick: onUpdate },
    }),
  loading: (id, title) =>
    void toast.loading(title, { id, description: undefined, action: undefined }),
  success: (id, title) => void toast.success(title, { id, duration: Infinity }),
  failure: (id, title, description) =>
    void toast.error(title, { id, description, duration: 10_000, action: undefined }),
};
