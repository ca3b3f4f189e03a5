// What the diff of a tab on screen tells the edit commands: the changes of
// the result it shows (and whether that result is of the texts as they are
// now), which side is open in the code editor, and how to open one. The text
// results register it while they are mounted; the commands read it for the
// active tab.

import type { Side } from '../../contract/enums';
import type { ChangeBlock } from '../../text/edit/changeBlocks';

export interface EditSurface {
  readonly blocks: readonly ChangeBlock[];
  /** The rows are of the texts as they are now; a copy needs current rows. */
  readonly current: boolean;
  readonly editing: Side | null;
  readonly openEditor: (side: Side | null) => void;
}

const surfaces = new Map<string, EditSurface>();
const listeners = new Set<() => void>();

export function setEditSurface(tabId: string, surface: EditSurface | null): void {
  if (surface === null) surfaces.delete(tabId);
  else surfaces.set(tabId, surface);
  for (const listener of [...listeners]) listener();
}

export function editSurfaceOf(tabId: string): EditSurface | null {
  return surfaces.get(tabId) ?? null;
}
