// The edit commands' target for a tab: its registered surface, with the
// active change the diff view's own target knows.

import type { DiffCommandTarget } from '../../text/presentation/diffCommands';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import type { WorkspaceController } from '../workspaceController';
import type { EditCommandTarget } from './editCommands';
import { editSurfaceOf } from './editSurface';

export function editTargetOf(
  controller: WorkspaceController,
  tabId: string,
  workspace: ComparisonWorkspace,
  diff: DiffCommandTarget | null,
): EditCommandTarget | null {
  const surface = editSurfaceOf(tabId);
  if (!surface) return null;
  const block = diff && diff.hunkCount > 0 ? surface.blocks[diff.activeIndex] : undefined;
  return { controller, tabId, workspace, surface, activeRow: block ? block.firstRow : null };
}
