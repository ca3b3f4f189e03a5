// Every user action of the window, each with the part of the window it acts
// on. The keyboard dispatcher and the command list read this one table: a new
// action is one entry here (and its record beside the view it acts on).

import type { Command } from '../../contract/command';
import { DIFF_COMMANDS, type DiffCommandTarget } from '../../text/presentation/diffCommands';
import {
  FOLDER_SYNC_COMMANDS,
  folderSyncTarget,
} from '../../documents/folder/sync/folderSyncCommands';
import {
  EDIT_COMMANDS,
  ONLY_WITH_SOMETHING_TO_SAVE,
  sidesToSave,
  type EditCommandTarget,
} from '../edit/editCommands';
import { APP_COMMANDS, type AppCommandTarget } from './appCommands';
import { TAB_COMMANDS, type TabCommandTarget } from './workspaceCommands';

/** What is on screen when a command runs; a part that is not there is null. */
export interface CommandContext {
  readonly tab: TabCommandTarget | null;
  readonly diff: DiffCommandTarget | null;
  /** A text comparison on screen whose sides can be edited; absent in tests of other views. */
  readonly edit?: EditCommandTarget | null;
  /** The window's frame; null where no frame is mounted (tests of a single view). */
  readonly app?: AppCommandTarget | null;
}

/** A command with the way to find its target in the context. */
export interface CommandEntry {
  readonly command: Command<never>;
  /** Runs the command on its target; false when the target is not on screen or it is disabled. */
  readonly run: (context: CommandContext) => boolean;
  readonly available: (context: CommandContext) => boolean;
  readonly enabled: (context: CommandContext) => boolean;
  /** The command's target in the context, null when it is not on screen. */
  readonly target?: (context: CommandContext) => unknown;
}

function entry<T>(
  command: Command<T>,
  target: (context: CommandContext) => T | null,
): CommandEntry {
  const enabled = (context: CommandContext) => {
    const t = target(context);
    return t !== null && command.enabled(t);
  };
  return {
    command: command as Command<never>,
    available: (context) => target(context) !== null,
    enabled,
    target,
    run: (context) => {
      const t = target(context);
      if (t === null || !command.enabled(t)) return false;
      const said = command.announce?.(t);
      command.perform(t);
      if (said) context.app?.actions.announce(said);
      return true;
    },
  };
}

export const COMMANDS: readonly CommandEntry[] = [
  ...TAB_COMMANDS.map((c) => entry(c, (context) => context.tab)),
  ...DIFF_COMMANDS.map((c) => entry(c, (context) => context.diff)),
  ...EDIT_COMMANDS.map((c) =>
    entry(c, (context) => {
      const t = context.edit ?? null;
      if (t && ONLY_WITH_SOMETHING_TO_SAVE.has(c.id) && sidesToSave(t).length === 0) return null;
      return t;
    }),
  ),
  ...APP_COMMANDS.map((c) => entry(c, (context) => context.app ?? null)),
  ...FOLDER_SYNC_COMMANDS.map((c) =>
    entry(c, (context) => (context.tab ? folderSyncTarget(context.tab.tabId) : null)),
  ),
];
