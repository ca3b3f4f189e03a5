// Every user action of the window, each with the part of the window it acts
// on. The keyboard dispatcher and the command list read this one table: a new
// action is one entry here (and its record beside the view it acts on).

import type { Command } from '../../contract/command';
import { DIFF_COMMANDS, type DiffCommandTarget } from '../../text/presentation/diffCommands';
import { TAB_COMMANDS, type TabCommandTarget } from './workspaceCommands';

/** What is on screen when a command runs; a part that is not there is null. */
export interface CommandContext {
  readonly tab: TabCommandTarget | null;
  readonly diff: DiffCommandTarget | null;
}

/** A command with the way to find its target in the context. */
export interface CommandEntry {
  readonly command: Command<never>;
  /** Runs the command on its target; false when the target is not on screen or it is disabled. */
  readonly run: (context: CommandContext) => boolean;
  readonly available: (context: CommandContext) => boolean;
  readonly enabled: (context: CommandContext) => boolean;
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
    run: (context) => {
      const t = target(context);
      if (t === null || !command.enabled(t)) return false;
      command.perform(t);
      return true;
    },
  };
}

export const COMMANDS: readonly CommandEntry[] = [
  ...TAB_COMMANDS.map((c) => entry(c, (context) => context.tab)),
  ...DIFF_COMMANDS.map((c) => entry(c, (context) => context.diff)),
];
