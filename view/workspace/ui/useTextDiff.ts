// The text diff of a tab's two texts, for the results and the live preview,
// through the window's text diff owner (which decides between the main thread
// and the worker and keeps each tab's cache entry).

import { useLayoutEffect, useSyncExternalStore } from 'react';
import type { RetryView } from '../../contract/failureDisplay';
import type { JobError } from '../../contract/job';
import { textDiffProfileKey, type TextDiffEntry } from '../../text/worker/textDiffOwner';
import { EMPTY_TEXT_DIFF_RESULT, type TextDiffResult } from '../../text/textDiffTypes';
import type { AppliedProfile } from '../model/comparisonWorkspace';
import { useController } from './workspaceContext';

export interface TextDiffRequest {
  readonly leftText: string;
  readonly rightText: string;
  readonly ignoreWhitespace: boolean;
  readonly profile: AppliedProfile | null;
  readonly profileRun: number;
}

export interface TextDiffState {
  readonly phase: 'idle' | 'computing' | 'done' | 'failed';
  /** The last finished result, kept while the next one computes; null before the first. */
  readonly result: TextDiffResult | null;
  readonly error: JobError | null;
  readonly retry: RetryView;
  /** The failure display's "再試行", counted against the attempts. */
  requestRetry(): void;
  /** Computes again even where no retry is offered (the preview's button). */
  retryNow(): void;
}

const FIRST_ATTEMPT: RetryView = { attempt: 1, maxAttempts: 3, canRetry: false };

function matches(entry: TextDiffEntry, request: TextDiffRequest): boolean {
  return (
    entry.leftText === request.leftText &&
    entry.rightText === request.rightText &&
    entry.ignoreWhitespace === request.ignoreWhitespace &&
    entry.profileKey === textDiffProfileKey(request.profile, request.profileRun)
  );
}

function phaseOf(entry: TextDiffEntry | undefined, request: TextDiffRequest | null) {
  if (!request) return 'idle';
  if (!entry || !matches(entry, request)) return 'computing';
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

export function useTextDiff(tabId: string, request: TextDiffRequest | null): TextDiffState {
  const { textDiff } = useController();
  const entries = useSyncExternalStore(textDiff.subscribe, textDiff.getSnapshot);
  const entry = entries.get(tabId);

  const leftText = request?.leftText;
  const rightText = request?.rightText;
  const ignoreWhitespace = request?.ignoreWhitespace ?? false;
  const profile = request?.profile ?? null;
  const profileRun = request?.profileRun ?? 0;
  // Before paint, so that a cached result shows without a flash of "computing".
  useLayoutEffect(() => {
    if (leftText === undefined || rightText === undefined) return;
    textDiff.compare(tabId, {
      leftText,
      rightText,
      ignoreWhitespace,
      profile,
      runCounter: profileRun,
    });
  }, [textDiff, tabId, leftText, rightText, ignoreWhitespace, profile, profileRun]);

  const phase = phaseOf(entry, request);
  const finished = entry !== undefined && entry.result !== EMPTY_TEXT_DIFF_RESULT;
  const shown = phase === 'done' ? entry!.result : finished ? entry.result : null;
  const error = phase === 'failed' && entry?.status.kind === 'failed' ? entry.status.error : null;
  const retry = entry?.retry ?? FIRST_ATTEMPT;

  return {
    phase,
    result: shown,
    error,
    retry: { attempt: retry.attempt, maxAttempts: retry.maxAttempts, canRetry: retry.canRetry },
    requestRetry: () => void textDiff.retry(tabId),
    retryNow: () => {
      if (textDiff.retry(tabId) || !request) return;
      // Nothing to retry by the rules: start the tab's comparison afresh.
      textDiff.closeTab(tabId);
      textDiff.compare(tabId, { ...request, runCounter: request.profileRun });
    },
  };
}
