// A workspace controller for component tests: no storage, silent notices,
// confirmations answered yes, comparisons run in the same thread.
import type { Notices } from '../notices';
import { inlineTextDiffOwner } from './inlineTextDiff';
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
    textDiff: inlineTextDiffOwner(),
    draw: () => `t${++n}`,
    ...overrides,
  });
}
