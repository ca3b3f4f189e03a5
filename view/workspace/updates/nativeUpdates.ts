// The native updater through the bridge, and the notices of the update.

import { invokeCommand, listenNativeEvent } from '../../native/bridge';
import { ERROR_NOTICE_MS, windowNotices } from '../notices';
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
    void windowNotices.show({
      id,
      kind: 'info',
      title,
      description,
      action: { label: '更新', onClick: onUpdate },
      durationMs: null,
    }),
  loading: (id, title) => void windowNotices.show({ id, kind: 'loading', title, durationMs: null }),
  success: (id, title) => void windowNotices.show({ id, kind: 'success', title, durationMs: null }),
  failure: (id, title, description) =>
    void windowNotices.show({
      id,
      kind: 'error',
      title,
      description,
      durationMs: Math.max(ERROR_NOTICE_MS, 10_000),
    }),
};
