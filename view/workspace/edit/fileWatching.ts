// The files the tabs can save back to are watched while some tab shows them:
// a new link starts the host's watch, a link no tab holds any more (closed,
// replaced, and not in an undo either) stops it and lets the host forget the
// file. Changes on disk go to the side editor.

import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import type { SessionTabsOwner } from '../model/sessionTabsOwner';

export interface WatchCommands {
  watch(fileId: string): Promise<unknown>;
  unwatch(fileId: string): Promise<unknown>;
  release(fileId: string): Promise<unknown>;
}

export function linkedFileIds(workspaces: readonly ComparisonWorkspace[]): Set<string> {
  const ids = new Set<string>();
  for (const w of workspaces) {
    const files = [w.leftFile, w.rightFile];
    if (w.inputUndo) files.push(w.inputUndo.leftFile, w.inputUndo.rightFile);
    for (const f of files) if (f.savedFile) ids.add(f.savedFile.fileId);
  }
  return ids;
}

/** Keeps the host's watches equal to the tabs' links; returns the way to stop. */
export function watchLinkedFiles(
  tabs: SessionTabsOwner,
  commands: WatchCommands,
  onError: (error: unknown) => void = (e) => console.warn('watching a file failed', e),
): () => void {
  let held = new Set<string>();
  const reconcile = () => {
    const next = linkedFileIds(tabs.getState().tabs.map((t) => t.workspace));
    for (const id of next) if (!held.has(id)) commands.watch(id).catch(onError);
    for (const id of held) {
      if (next.has(id)) continue;
      commands
        .unwatch(id)
        .then(() => commands.release(id))
        .catch(onError);
    }
    held = next;
  };
  reconcile();
  const off = tabs.subscribe(reconcile);
  return () => {
    off();
    for (const id of held) commands.unwatch(id).catch(onError);
    held = new Set();
  };
}
