// The context menu of the folder list: the same command records as the
// palette and the keys, for the marked rows.

import { useEffect, useRef } from 'react';
import { FOLDER_SYNC_COMMANDS, type FolderSyncTarget } from './folderSyncCommands';
import { shortcutText } from '../../../contract/command';

export function FolderSyncMenu({
  at,
  target,
  onClose,
}: {
  at: { x: number; y: number } | null;
  target: FolderSyncTarget;
  onClose: () => void;
}) {
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (at === null) return;
    menu.current?.querySelector<HTMLButtonElement>('button:not(:disabled)')?.focus();
    const away = (event: MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) onClose();
    };
    window.addEventListener('mousedown', away);
    return () => window.removeEventListener('mousedown', away);
  }, [at, onClose]);
  if (at === null) return null;
  return (
    <div
      ref={menu}
      className="folder-sync-menu"
      role="menu"
      aria-label="選択した項目の操作"
      style={{ left: at.x, top: at.y }}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          onClose();
          return;
        }
        if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
        event.preventDefault();
        const items = [
          ...(menu.current?.querySelectorAll<HTMLButtonElement>('button:not(:disabled)') ?? []),
        ];
        const at = items.indexOf(document.activeElement as HTMLButtonElement);
        const next = (at + (event.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length;
        items[next]?.focus();
      }}
    >
      {FOLDER_SYNC_COMMANDS.map((command) => (
        <button
          key={command.id}
          type="button"
          role="menuitem"
          disabled={!command.enabled(target)}
          onClick={() => {
            onClose();
            command.perform(target);
          }}
        >
          <span>{command.label}</span>
          {command.shortcuts[0] && (
            <kbd className="folder-sync-key">{shortcutText(command.shortcuts[0])}</kbd>
          )}
        </button>
      ))}
    </div>
  );
}
