// The buttons of the folder actions, run through the same command records.

import { commandTitle, runCommand } from '../../../contract/command';
import { FOLDER_SYNC_COMMANDS, type FolderSyncTarget } from './folderSyncCommands';

export function FolderSyncBar({ target, count }: { target: FolderSyncTarget; count: number }) {
  return (
    <div className="folder-sync-bar" role="toolbar" aria-label="フォルダの同期">
      <span className="folder-sync-count">{count > 1 ? `${count} 件を選択中` : ''}</span>
      {FOLDER_SYNC_COMMANDS.map((command) => (
        <button
          key={command.id}
          type="button"
          title={commandTitle(command)}
          disabled={!command.enabled(target)}
          onClick={() => runCommand(command, target)}
        >
          {command.label}
        </button>
      ))}
    </div>
  );
}
