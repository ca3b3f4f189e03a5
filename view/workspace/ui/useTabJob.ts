// A tab's job with one of the window's engines, for a view: runs the view's
// request through the engine's per-tab owner and reads back what to show.

import { useLayoutEffect, useState, useSyncExternalStore } from 'react';
import type { RetryView } from '../../contract/failureDisplay';
import type { JobError } from '../../contract/job';
import type { TabJobEngine, TabJobEntry } from '../../contract/tabJobOwner';
import type { WorkerProgress } from '../../contract/workerProtocol';
import { useJobFailureAnnouncement } from './failureAnnouncements';
import { useController } from './workspaceContext';

export interface TabJobState<Result> {
  readonly phase: 'idle' | 'computing' | 'done' | 'failed';
  /** The last finished result, kept while the next one computes; null before the first. */
  readonly result: Result | null;
  readonly progress: WorkerProgress | null;
  readonly error: JobError | null;
  readonly retry: RetryView;
  /** The failure display's "再試行", counted against the attempts. */
  requestRetry(): void;
  /** Computes again even where no retry is offered. */
  retryNow(): void;
  /** The user's cancel of a running job. */
  cancel(): void;
}

const FIRST_ATTEMPT: RetryView = { attempt: 1, maxAttempts: 3, canRetry: false };

function phaseOf<Request, Result>(
  engine: TabJobEngine<Request, Result>,
  entry: TabJobEntry<Request, Result> | undefined,
  request: Request | null,
): TabJobState<Result>['phase'] {
  if (request === null) return 'idle';
  if (!entry || !engine.sameRequest(entry.request, request)) return 'computing';
  switch (entry.status.kind) {
    case 'done':
      return 'done';
    case 'failed':
      return 'failed';
    case 'cancelled':
      return 'idle';
    default:
      return 'computing';
  }
}

export function useTabJob<Request, Result>(
  engine: TabJobEngine<Request, Result>,
  tabId: string,
  request: Request | null,
): TabJobState<Result> {
  const owner = useController().jobs.ownerOf(engine);
  const entries = useSyncExternalStore(owner.subscribe, owner.getSnapshot);
  const entry = entries.get(tabId);

  // The request object is new on every render; the engine decides whether it changed.
  const [stable, setStable] = useState(request);
  let current = stable;
  if (
    request !== stable &&
    (request === null || stable === null || !engine.sameRequest(stable, request))
  ) {
    setStable(request);
    current = request;
  }

  // Before paint, so that a cached result shows without a flash of "computing".
  useLayoutEffect(() => {
    if (current !== null) owner.run(tabId, current);
  }, [owner, tabId, current]);

  const phase = phaseOf(engine, entry, request);
  const shown = phase === 'done' ? entry!.result : entry?.hasResult ? entry.result : null;
  const status = entry?.status;
  const retry = entry?.retry ?? FIRST_ATTEMPT;
  const error = phase === 'failed' && status?.kind === 'failed' ? status.error : null;
  useJobFailureAnnouncement(tabId, error);
  return {
    phase,
    result: shown,
    progress: phase === 'computing' && status?.kind === 'running' ? status.progress : null,
    error,
    retry: { attempt: retry.attempt, maxAttempts: retry.maxAttempts, canRetry: retry.canRetry },
    requestRetry: () => void owner.retry(tabId),
    retryNow: () => {
      if (owner.retry(tabId) || request === null) return;
      // Nothing to retry by the rules: start the tab's job afresh.
      owner.closeTab(tabId);
      owner.run(tabId, request);
    },
    cancel: () => void owner.cancel(tabId),
  };
}
