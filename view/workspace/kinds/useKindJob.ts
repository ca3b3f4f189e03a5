// A kind's engine job for the tab on screen, with the request the kind's own
// entry makes of the tab's workspace.

import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { useTabJob, type TabJobState } from '../ui/useTabJob';
import { usePanel } from '../ui/workspaceContext';
import type { KindJob } from './comparisonKind';

export function useKindJob<Request, Result>(
  job: KindJob<Request, Result>,
  workspace: ComparisonWorkspace,
): TabJobState<Result> {
  const { tabId } = usePanel();
  return useTabJob(job.engine, tabId, job.request(workspace));
}
