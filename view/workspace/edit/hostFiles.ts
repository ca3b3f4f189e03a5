// The side editor's and the watcher's commands, through the window's bridge.

import { invokeCommand } from '../../native/bridge';
import type { WatchCommands } from './fileWatching';
import type { FileCommands } from './sideEditor';

export const hostFileCommands: FileCommands = {
  readFile: (args) => invokeCommand('native_read_chosen_file', args),
  status: (args) => invokeCommand('native_chosen_file_status', args),
  save: (args) => invokeCommand('native_save_chosen_file', args),
  saveAs: (args) => invokeCommand('native_save_chosen_file_as', args),
};

export const hostWatchCommands: WatchCommands = {
  watch: (fileId) => invokeCommand('native_watch_chosen_file', { fileId }),
  unwatch: (fileId) => invokeCommand('native_unwatch_chosen_file', { fileId }),
  release: (fileId) => invokeCommand('native_release_chosen_file', { fileId }),
};
