// The native updater through the bridge, and the notices of the update.

import { toast } from 'sonner';
import { z } from 'zod';
import { invoke, listen } from '../../native/bridge';
import type { NativeUpdater, UpdateNotices, UpdateProgress } from './updateFlow';

const sourceSchema = z.object({ url: z.string().nullable() });
const checkSchema = z.union([
  z.object({ available: z.literal(false) }),
  z.object({ available: z.literal(true), version: z.string(), notes: z.string() }),
]);
const progressSchema = z.object({ received: z.number(), total: z.number().nullable() });

export const PROGRESS_EVENT = 'updates://progress';

export const nativeUpdater: NativeUpdater = {
  source: async () => sourceSchema.parse(await invoke('native_update_source')).url,
  check: async () => {
    const answer = checkSchema.parse(await invoke('native_update_check'));
    return answer.available ? { version: answer.version, notes: answer.notes } : null;
  },
  install: async (onProgress) => {
    const stop = listen(PROGRESS_EVENT, (payload) => {
      const progress = progressSchema.safeParse(payload);
      if (progress.success) onProgress(progress.data as UpdateProgress);
    });
    try {
      await invoke('native_update_install');
    } finally {
      stop();
    }
  },
  relaunch: async () => void (await invoke('native_relaunch')),
  release: async () => void (await invoke('native_update_release')),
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
