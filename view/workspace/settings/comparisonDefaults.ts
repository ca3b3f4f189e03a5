// Defaults every new comparison starts from, stored with the window's other
// settings: for now whether moved blocks are looked for. A comparison may
// override it for itself (the tab's own toggle); a change here is announced,
// so that open comparisons following the default compare again.

import { useSyncExternalStore } from 'react';
import { windowSettingsStorage } from './windowSettings';
import type { SettingsStorage } from './settingsStorage';

export const DETECT_MOVES_KEY = 'kelvorin.detectMoves.v1';
export const DETECT_MOVES_CHANGED_EVENT = 'kelvorin:detect-moves-changed';

/** Stored "off" turns detection off; anything else (nothing stored included) leaves it on. */
export function readDetectMoves(value: string | null): boolean {
  return value !== 'off';
}

export class ComparisonDefaults {
  private detectMoves: boolean;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly storage: SettingsStorage,
    private readonly events: Pick<Window, 'addEventListener' | 'dispatchEvent'> | null,
  ) {
    this.detectMoves = readDetectMoves(storage.read(DETECT_MOVES_KEY));
    const reread = () => {
      const raw = storage.read(DETECT_MOVES_KEY);
      // A choice this window could not store stays in force.
      if (raw !== null) this.set(readDetectMoves(raw));
    };
    events?.addEventListener('storage', reread);
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  detectsMoves = (): boolean => this.detectMoves;

  setDetectMoves(on: boolean): void {
    this.storage.write(DETECT_MOVES_KEY, on ? 'on' : 'off');
    this.set(on);
    this.events?.dispatchEvent(new Event(DETECT_MOVES_CHANGED_EVENT));
  }

  private set(on: boolean): void {
    if (on === this.detectMoves) return;
    this.detectMoves = on;
    for (const listener of [...this.listeners]) listener();
  }
}

let defaults: ComparisonDefaults | null = null;

export function windowComparisonDefaults(): ComparisonDefaults {
  defaults ??= new ComparisonDefaults(
    windowSettingsStorage(),
    typeof window === 'undefined' ? null : window,
  );
  return defaults;
}

/** Whether new comparisons look for moved blocks, following changes. */
export function useDetectMovesDefault(): boolean {
  const d = windowComparisonDefaults();
  return useSyncExternalStore(d.subscribe, d.detectsMoves, d.detectsMoves);
}
