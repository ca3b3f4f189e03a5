import { describe, expect, it } from 'vitest';
import { readLayout, toggled, writeLayout } from './layoutPrefs';

const storage = (entries: Record<string, string>) => {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
  };
};

describe('the remembered layout of the side panels', () => {
  it.each([
    [{}, 1300, { inspectorOpen: false, inspectorTab: 'summary', outlineOpen: true }],
    [{}, 1000, { inspectorOpen: false, inspectorTab: 'summary', outlineOpen: false }],
    [
      { 'kelvorin.sidebar.open': '1', 'kelvorin.sidebar.tab': 'review' },
      1300,
      { inspectorOpen: true, inspectorTab: 'review' },
    ],
    [
      { 'kelvorin.sidebar.open': '1', 'kelvorin.sidebar.tab': 'history' },
      1300,
      { inspectorOpen: false, inspectorTab: 'summary' },
    ],
    [
      { 'kelvorin.inspector.open.v1': '0', 'kelvorin.sidebar.open': '1' },
      1300,
      { inspectorOpen: false },
    ],
    [
      { 'kelvorin.inspector.tab.v1': 'bogus', 'kelvorin.sidebar.tab': 'share' },
      1300,
      { inspectorTab: 'summary' },
    ],
    [
      { 'kelvorin.inspector.open.v1': '1', 'kelvorin.outline.open.v1': '1' },
      700,
      { inspectorOpen: false, outlineOpen: false },
    ],
  ])('reads %j at %i px wide', (entries, width, expected) => {
    expect(readLayout(storage(entries as Record<string, string>), width)).toMatchObject(expected);
  });

  it('persists nothing on a narrow window, where opening one panel closes the other', () => {
    const s = storage({});
    const layout = readLayout(s, 700);
    const next = toggled(toggled(layout, 'outline', true, 700), 'inspector', true, 700);
    expect(next).toMatchObject({ inspectorOpen: true, outlineOpen: false });
    writeLayout(s, next, 700);
    expect(s.map.size).toBe(0);
    writeLayout(s, next, 1300);
    expect(s.map.get('kelvorin.inspector.open.v1')).toBe('1');
    const throwing = {
      getItem: () => {
        throw new Error('off');
      },
      setItem: () => {
        throw new Error('off');
      },
    };
    expect(readLayout(throwing, 1300).inspectorTab).toBe('summary');
    expect(() => writeLayout(throwing, next, 1300)).not.toThrow();
  });
});
