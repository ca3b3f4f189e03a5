// The bar above the panes: the hunk counter, previous/next, search and, when
// the owner lets the user change them, the view options. The buttons run the
// view's commands, which also carry their labels and shortcuts.

import { ArrowDown, ArrowUp, Search } from 'lucide-react';
import type { ReactNode } from 'react';
import { ariaShortcut, commandTitle, runCommand } from '../../contract/command';
import {
  nextChangeCommand,
  openSearchCommand,
  previousChangeCommand,
  type DiffCommand,
  type DiffCommandTarget,
} from './diffCommands';
import { NEXT_HUNK_LABEL, PREVIOUS_HUNK_LABEL } from './diffTexts';
import { navigationCounterText } from './navigation';

const IS_MAC = typeof navigator !== 'undefined' && /Mac/.test(navigator.platform);

export interface DiffNavigationBarProps {
  readonly target: DiffCommandTarget;
  readonly children?: ReactNode;
  /** Shown instead of the "n / N" counter (a source that counts its changes otherwise). */
  readonly counter?: ReactNode;
}

function CommandButton({
  command,
  name,
  target,
  icon,
}: {
  command: DiffCommand;
  /** The button's accessible name, where it says more than the command's label. */
  name?: string;
  target: DiffCommandTarget;
  icon: ReactNode;
}) {
  const shortcut = command.shortcuts[0];
  return (
    <button
      type="button"
      className="kv-diff-icon-button"
      title={commandTitle(command, IS_MAC)}
      aria-label={name ?? command.label}
      aria-keyshortcuts={shortcut && ariaShortcut(shortcut, IS_MAC)}
      disabled={!command.enabled(target)}
      onClick={() => runCommand(command, target)}
    >
      {icon}
    </button>
  );
}

export function DiffNavigationBar({ target, children, counter }: DiffNavigationBarProps) {
  return (
    <div className="kv-diff-navbar">
      {counter ?? (
        // Not a live region: the window says the position after each step
        // (its results announcements), and two voices would say it twice.
        <span className="kv-diff-counter">
          {navigationCounterText(target.activeIndex, target.hunkCount)}
        </span>
      )}
      <CommandButton
        command={previousChangeCommand}
        name={PREVIOUS_HUNK_LABEL}
        target={target}
        icon={<ArrowUp size={16} aria-hidden="true" />}
      />
      <CommandButton
        command={nextChangeCommand}
        name={NEXT_HUNK_LABEL}
        target={target}
        icon={<ArrowDown size={16} aria-hidden="true" />}
      />
      <CommandButton
        command={openSearchCommand}
        target={target}
        icon={<Search size={16} aria-hidden="true" />}
      />
      {children}
    </div>
  );
}
