// A user action as one record: what it is called, how it is found, the keys
// that run it, when it can run and what it does. Keyboard handling, buttons
// and the command list all run actions through these records, so a label, a
// shortcut or an enabled condition is written once.

/**
 * A key combination by physical key (`KeyboardEvent.code`), so that it works
 * on every keyboard layout. `mod` is Ctrl, or Cmd on a Mac keyboard.
 */
export interface Shortcut {
  readonly code: string;
  readonly mod?: boolean;
  readonly alt?: boolean;
  readonly shift?: boolean;
  /** Also while a text field has focus (the key types nothing there). */
  readonly inTextFields?: boolean;
}

export interface Command<T> {
  readonly id: string;
  readonly label: string;
  /** The label for the present state, where it names what the command would do now. */
  readonly currentLabel?: (target: T) => string;
  /** Words the command list also finds it by. */
  readonly keywords: readonly string[];
  readonly shortcuts: readonly Shortcut[];
  readonly enabled: (target: T) => boolean;
  readonly perform: (target: T) => void;
  /** What a polite live region says once the command ran, from the target as it was before. */
  readonly announce?: (target: T) => string;
}

/** The parts of a key event a shortcut is matched on. */
export interface KeyPress {
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
}

export function matchesShortcut(shortcut: Shortcut, key: KeyPress): boolean {
  return (
    key.code === shortcut.code &&
    (key.ctrlKey || key.metaKey) === (shortcut.mod ?? false) &&
    key.altKey === (shortcut.alt ?? false) &&
    key.shiftKey === (shortcut.shift ?? false)
  );
}

const KEY_NAMES: Readonly<Record<string, string>> = {
  ArrowUp: '↑',
  ArrowDown: '↓',
  ArrowLeft: '←',
  ArrowRight: '→',
  Enter: 'Enter',
  Escape: 'Esc',
};

function keyName(code: string): string {
  if (code.startsWith('Key')) return code.slice(3);
  if (code.startsWith('Digit')) return code.slice(5);
  return KEY_NAMES[code] ?? code;
}

/** The shortcut as people read it, e.g. "Ctrl+F" or "Alt+↓". */
export function shortcutText(shortcut: Shortcut, mac = false): string {
  const parts: string[] = [];
  if (shortcut.mod) parts.push(mac ? 'Cmd' : 'Ctrl');
  if (shortcut.alt) parts.push('Alt');
  if (shortcut.shift) parts.push('Shift');
  parts.push(keyName(shortcut.code));
  return parts.join('+');
}

/** The shortcut in the form of the aria-keyshortcuts attribute, e.g. "Control+F". */
export function ariaShortcut(shortcut: Shortcut, mac = false): string {
  const parts: string[] = [];
  if (shortcut.mod) parts.push(mac ? 'Meta' : 'Control');
  if (shortcut.alt) parts.push('Alt');
  if (shortcut.shift) parts.push('Shift');
  parts.push(shortcut.code.startsWith('Key') ? shortcut.code.slice(3) : shortcut.code);
  return parts.join('+');
}

/** A button's tooltip: the label and, when it has one, its first shortcut. */
export function commandTitle<T>(command: Command<T>, mac = false): string {
  const first = command.shortcuts[0];
  return first ? `${command.label} (${shortcutText(first, mac)})` : command.label;
}

/** Runs the command when it is enabled; says whether it ran. */
export function runCommand<T>(command: Command<T>, target: T): boolean {
  if (!command.enabled(target)) return false;
  command.perform(target);
  return true;
}
