import { describe, expect, it } from 'vitest';
import { ComparisonDefaults, DETECT_MOVES_KEY, readDetectMoves } from './comparisonDefaults';
import { createSettingsStorage } from './settingsStorage';

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
  };
}

describe('comparison defaults', () => {
  it('looks for moved blocks unless the user turned it off', () => {
    expect(readDetectMoves(null)).toBe(true);
    expect(readDetectMoves('on')).toBe(true);
    expect(readDetectMoves('off')).toBe(false);
    expect(readDetectMoves('garbage')).toBe(true);
  });

  it('stores the choice and tells its listeners', () => {
    const store = memoryStorage();
    const defaults = new ComparisonDefaults(
      createSettingsStorage(() => store),
      null,
    );
    let told = 0;
    defaults.subscribe(() => told++);
    expect(defaults.detectsMoves()).toBe(true);
    defaults.setDetectMoves(false);
    expect(defaults.detectsMoves()).toBe(false);
    expect(store.items.get(DETECT_MOVES_KEY)).toBe('off');
    expect(told).toBe(1);
    const reopened = new ComparisonDefaults(
      createSettingsStorage(() => store),
      null,
    );
    expect(reopened.detectsMoves()).toBe(false);
  });
});
