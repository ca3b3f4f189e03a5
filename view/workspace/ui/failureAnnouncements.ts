// Failures said in the window's one live region, once each: a notice of a
// load or a save that failed, and a tab's comparison that failed. The notice
// bar shows its errors without a live role of its own, so nothing is heard
// twice from it; a failure is the same failure however many parts show it.

import { useEffect, useSyncExternalStore } from 'react';
import { FAILURE_TITLE } from '../../contract/failureDisplay';
import type { JobError } from '../../contract/job';
import { announce } from '../announcer';
import type { NoticeStore, ShownNotice } from '../notices';
import { useController } from './workspaceContext';

/** What the live region says of an error notice: what the bar shows, in the same words. */
export function noticeFailureText(notice: Pick<ShownNotice, 'title' | 'description'>): string {
  return notice.description ? `${notice.title} — ${notice.description}` : notice.title;
}

/** What the live region says of a comparison that failed. */
export function jobFailureText(error: Pick<JobError, 'message'>): string {
  return error.message ? `${FAILURE_TITLE}: ${error.message}` : FAILURE_TITLE;
}

/**
 * Announces the error notices the store shows from now on, each once: a
 * notice replaced in place with other words is a new failure, the same
 * words again under the same id are not.
 */
export function announceErrorNotices(store: NoticeStore): () => void {
  const heard = new Map<string, string>();
  const listen = () => {
    const shown = store.getSnapshot();
    for (const notice of shown) {
      if (notice.kind !== 'error') continue;
      const text = noticeFailureText(notice);
      if (heard.get(notice.id) === text) continue;
      heard.set(notice.id, text);
      announce(text);
    }
    for (const id of [...heard.keys()]) {
      if (!shown.some((n) => n.id === id)) heard.delete(id);
    }
  };
  listen();
  return store.subscribe(listen);
}

// A failure is one object from the engine's owner, shown by as many views as
// ask for it; it is said the first time the tab that has it is on screen.
const heardFailures = new WeakSet<JobError>();

/** Says a tab's failed comparison once, when the tab is the one on screen. */
export function useJobFailureAnnouncement(tabId: string, error: JobError | null): void {
  const { tabs } = useController();
  const activeTabId = useSyncExternalStore(
    tabs.subscribe,
    () => tabs.getState().activeTabId,
    () => tabs.getState().activeTabId,
  );
  const onScreen = activeTabId === tabId;
  useEffect(() => {
    if (error === null || !onScreen || heardFailures.has(error)) return;
    heardFailures.add(error);
    announce(jobFailureText(error));
  }, [error, onScreen]);
}
