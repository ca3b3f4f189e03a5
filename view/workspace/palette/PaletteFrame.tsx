// The palette's parts in the window's frame: the header button, the open
// overlay and the live region that announces what commands did.

import type { WorkspaceController } from '../workspaceController';
import { CommandPalette } from './CommandPalette';
import { overlays, useAnnouncement, useOverlay } from './overlays';
import { ShortcutHelp } from './ShortcutHelp';

export function PaletteButton() {
  return (
    <button
      type="button"
      className="ghost-button palette-button"
      title="すべての操作を検索 (Ctrl+K)"
      aria-keyshortcuts="Control+K"
      onClick={() => overlays.toggle('palette')}
    >
      コマンド <kbd className="palette-kbd">Ctrl+K</kbd>
    </button>
  );
}

export function PaletteOverlays({ controller }: { controller: WorkspaceController }) {
  const overlay = useOverlay();
  const said = useAnnouncement();
  return (
    <>
      {overlay === 'palette' && <CommandPalette controller={controller} />}
      {overlay === 'help' && <ShortcutHelp />}
      <p className="visually-hidden" role="status" aria-live="polite" data-count={said.count}>
        {said.text}
      </p>
    </>
  );
}
