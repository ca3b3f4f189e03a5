// The text diff of a tab's two texts, for the results and the live preview,
// through the window's text diff engine (which decides between the main
// thread and the worker and keeps each tab's cache entry).

import type { TextDiffResult } from '../../text/textDiffTypes';
import type { TextDiffRequest } from '../../text/worker/textDiffEngine';
import { textDiffEngine } from '../../workers/workerFactories';
import { useTabJob, type TabJobState } from './useTabJob';

export type TextDiffState = TabJobState<TextDiffResult>;

export function useTextDiff(tabId: string, request: TextDiffRequest | null): TextDiffState {
  return useTabJob(textDiffEngine, tabId, request);
}
