// Shortcuts of the diff view, active while focus is outside editable fields:
// Alt+↓ and Alt+↑ step through the changes, Ctrl+F or Cmd+F opens the search.

import { useEffect, useLayoutEffect, useRef } from 'react';
import type { StepDirection } from './navigation';

export interface DiffKeyboardActions {
  readonly step: (direction: StepDirection) => void;
  readonly openSearch: () => void;
}

export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLInputElement) {
    return !['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color'].includes(
      target.type,
    );
  }
  return false;
}

/** The action a key press asks for, if any. */
export function diffShortcut(event: KeyboardEvent): 'next' | 'previous' | 'search' | null {
  if (event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
    if (event.key === 'ArrowDown') return 'next';
    if (event.key === 'ArrowUp') return 'previous';
  }
  if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey) {
    if (event.key.toLowerCase() === 'f') return 'search';
  }
  return null;
}

/** Alt+O: the option that compares JSON and YAML with their keys sorted. */
export function isStructuredShortcut(event: KeyboardEvent): boolean {
  if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return false;
  return event.code === 'KeyO' || event.key.toLowerCase() === 'o';
}

export function useDiffKeyboard(enabled: boolean, actions: DiffKeyboardActions): void {
  const latest = useRef(actions);
  useLayoutEffect(() => {
    latest.current = actions;
  });
  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isEditableTarget(event.target)) return;
      const shortcut = diffShortcut(event);
      if (shortcut === null) return;
      event.preventDefault();
      if (shortcut === 'search') latest.current.openSearch();
      else latest.current.step(shortcut);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [enabled]);
}
