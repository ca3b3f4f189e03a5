// A workspace controller for component tests: no storage, silent notices,
// confirmations answered yes, comparisons run in the same thread.
import type { Notices } from '../notices';
import { inlineJobOwners } from './inlineJobs';
import {
  createWorkspaceController,
  type WorkspaceController,
  type WorkspaceControllerDeps,
} from '../workspaceController';

export const quietNotices: Notices = {
  success: () => undefined,
  info: () => undefined,
  warning: () => undefined,
  error: () => undefined,
  dismissAll: () => undefined,
};

/** Tab ids are "t1", "t2", … unless `draw` says otherwise. */
export function createTestController(
  overrides: Partial<WorkspaceControllerDeps> = {},
): WorkspaceController {
  let n = 0;
  return createWorkspaceController({
    storage: null,
    notices: quietNotices,
    confirm: async () => true,
    revokeUrl: () => undefined,
    releaseNativeSource: async () => null,
    jobs: inlineJobOwners(),
    draw: () => `t${++n}`,
    ...overrides,
  });
}
