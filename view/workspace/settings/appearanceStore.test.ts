import { describe, expect, it, vi } from 'vitest';
import { DENSITY_CHANGED_EVENT, type AppearanceState, type SystemScheme } from './appearance';
import { AppearanceStore } from './appearanceStore';
import { createSettingsStorage, SETTINGS_STORE, type KeyValueStorage } from './settingsStorage';

function memory(
  initial: Record<string, string> = {},
): KeyValueStorage & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
}

function setUp(initial: Record<string, string> = {}) {
  const kv = memory(initial);
  const reports: string[] = [];
  const storage = createSettingsStorage(
    () => kv,
    (store, reason) => reports.push(`${store.id}:${reason}`),
  );
  const events = new EventTarget() as unknown as Window;
  let push: (s: SystemScheme) => void = () => undefined;
  let answer: SystemScheme = 'none';
  const applied: AppearanceState[] = [];
  const store = new AppearanceStore({
    storage,
    events,
    system: {
      current: async () => answer,
      listen: (changed) => {
        push = changed;
        return () => undefined;
      },
    },
    apply: (s) => applied.push(s),
  });
  return {
    kv,
    reports,
    events,
    store,
    applied,
    push: (s: SystemScheme) => push(s),
    answer: (s: SystemScheme) => (answer = s),
  };
}

describe('the appearance store', () => {
  it('starts from the stored choices, "dense" reading as standard, and follows the desktop live', async () => {
    const t = setUp({ theme: 'system', 'kelvorin.density.v1': 'dense' });
    t.answer('light');
    t.store.start();
    expect(t.store.getSnapshot()).toEqual({
      theme: 'system',
      density: 'standard',
      palette: 'default',
      system: 'none',
    });
    await Promise.resolve();
    await Promise.resolve();
    expect(t.store.getSnapshot().system).toBe('light');
    t.push('dark');
    expect(t.applied.at(-1)?.system).toBe('dark');
    t.push('none');
    expect(t.applied.at(-1)?.system).toBe('none');
  });

  it('saves each choice at once and announces density and palette changes', () => {
    const t = setUp();
    t.store.start();
    const heard = vi.fn();
    t.events.addEventListener(DENSITY_CHANGED_EVENT, heard);
    t.store.setTheme('light');
    t.store.setDensity('compact');
    t.store.setPalette('accessible');
    expect(Object.fromEntries(t.kv.data)).toEqual({
      theme: 'light',
      'kelvorin.density.v1': 'compact',
      'kelvorin.palette.v1': 'accessible',
    });
    expect(heard).toHaveBeenCalledTimes(1);
    expect(t.applied.at(-1)).toMatchObject({
      theme: 'light',
      density: 'compact',
      palette: 'accessible',
    });
  });

  it('reads again when another window changes the storage', () => {
    const t = setUp();
    t.store.start();
    t.kv.data.set('kelvorin.palette.v1', 'accessible');
    t.events.dispatchEvent(new Event('storage'));
    expect(t.store.getSnapshot().palette).toBe('accessible');
  });

  it('leaves a key of a later version alone and says so once', () => {
    const t = setUp({ 'kelvorin.density.v1': 'compact', 'kelvorin.density.v2': '{"rows":20}' });
    t.store.start();
    expect(t.store.getSnapshot().density).toBe('standard');
    t.store.setDensity('compact');
    t.store.setDensity('standard');
    expect(t.kv.data.get('kelvorin.density.v1')).toBe('compact');
    // The choice still holds in this window.
    expect(t.store.getSnapshot().density).toBe('standard');
    expect(t.reports[0]).toBe(`${SETTINGS_STORE.id}:newer`);
  });

  it('reads a refused storage as absent and reports it as unreadable', () => {
    const storage = createSettingsStorage(
      () => {
        throw new DOMException('denied', 'SecurityError');
      },
      (store, reason) => reports.push(reason),
    );
    const reports: string[] = [];
    expect(storage.read('theme')).toBeNull();
    expect(() => storage.write('theme', 'light')).not.toThrow();
    expect(reports).toEqual(['unreadable']);
  });
});
