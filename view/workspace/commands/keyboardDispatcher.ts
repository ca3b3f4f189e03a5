// The one keyboard entry to the commands: a key press runs the command whose
// shortcut it is, wherever focus is in the window, except while an input
// method is composing and while a text field has focus (a shortcut may say it
// also works there, as Mod+Enter in the intake's text areas does).

import { matchesShortcut } from '../../contract/command';
import type { CommandContext, CommandEntry } from './commandList';

/** A text field, text area, list box or editable area: where keys belong to the field. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target.closest('[role="listbox"], [role="textbox"], [role="combobox"]')) return true;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLInputElement) {
    return !['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color'].includes(
      target.type,
    );
  }
  return false;
}

/** True while an input method is composing; 229 is how some engines mark such keys. */
export function isComposing(event: KeyboardEvent): boolean {
  return event.isComposing || event.keyCode === 229;
}

/**
 * Runs the command bound to the key, if any, and says whether the key was
 * taken. A key bound to a command whose target is on screen is taken even
 * when the command cannot run now (the last change, say), so it does not
 * fall through to the page.
 */
export function dispatchKey(
  commands: readonly CommandEntry[],
  context: CommandContext,
  event: KeyboardEvent,
): boolean {
  if (event.defaultPrevented || isComposing(event)) return false;
  const inTextField = isEditableTarget(event.target);
  for (const entry of commands) {
    const bound = entry.command.shortcuts.some(
      (s) => matchesShortcut(s, event) && (!inTextField || s.inTextFields === true),
    );
    if (!bound || !entry.available(context)) continue;
    event.preventDefault();
    entry.run(context);
    return true;
  }
  return false;
}
