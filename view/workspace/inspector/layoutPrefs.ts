// The remembered layout of the results' side panels. Reading and writing
// never fail loudly: a storage error reads as absent and a failed write is
// ignored. A narrow window starts both panels closed and remembers nothing.

export const INSPECTOR_OPEN_KEY = 'kelvorin.inspector.open.v1';
export const INSPECTOR_TAB_KEY = 'kelvorin.inspector.tab.v1';
export const OUTLINE_OPEN_KEY = 'kelvorin.outline.open.v1';
const OLD_OPEN_KEY = 'kelvorin.sidebar.open';
const OLD_TAB_KEY = 'kelvorin.sidebar.tab';

export const NARROW_WIDTH = 768;
export const WIDE_WIDTH = 1280;

export const INSPECTOR_TABS = ['summary', 'review', 'comments', 'share', 'export'] as const;
export type InspectorTab = (typeof INSPECTOR_TABS)[number];

export interface PrefsStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface PanelLayout {
  readonly inspectorOpen: boolean;
  readonly inspectorTab: InspectorTab;
  readonly outlineOpen: boolean;
}

const read = (storage: PrefsStorage | null, key: string): string | null => {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
};

const asTab = (value: string | null): InspectorTab | null =>
  (INSPECTOR_TABS as readonly string[]).includes(value ?? '') ? (value as InspectorTab) : null;

export function readLayout(storage: PrefsStorage | null, width: number): PanelLayout {
  const oldTab = read(storage, OLD_TAB_KEY);
  const stored = read(storage, INSPECTOR_TAB_KEY);
  const inspectorTab =
    stored !== null ? (asTab(stored) ?? 'summary') : (asTab(oldTab) ?? 'summary');
  if (width < NARROW_WIDTH) return { inspectorOpen: false, inspectorTab, outlineOpen: false };
  const open = read(storage, INSPECTOR_OPEN_KEY);
  const inspectorOpen =
    open !== null ? open === '1' : read(storage, OLD_OPEN_KEY) === '1' && oldTab !== 'history';
  const outline = read(storage, OUTLINE_OPEN_KEY);
  const outlineOpen = outline !== null ? outline === '1' : width >= WIDE_WIDTH;
  return { inspectorOpen, inspectorTab, outlineOpen };
}

export function writeLayout(
  storage: PrefsStorage | null,
  layout: PanelLayout,
  width: number,
): void {
  if (width < NARROW_WIDTH || !storage) return;
  try {
    storage.setItem(INSPECTOR_OPEN_KEY, layout.inspectorOpen ? '1' : '0');
    storage.setItem(INSPECTOR_TAB_KEY, layout.inspectorTab);
    storage.setItem(OUTLINE_OPEN_KEY, layout.outlineOpen ? '1' : '0');
  } catch {
    // The layout is a convenience; the window works without remembering it.
  }
}

/** Opening one panel on a narrow window closes the other. */
export function toggled(
  layout: PanelLayout,
  panel: 'inspector' | 'outline',
  open: boolean,
  width: number,
): PanelLayout {
  const narrow = width < NARROW_WIDTH;
  if (panel === 'inspector') {
    return {
      ...layout,
      inspectorOpen: open,
      outlineOpen: narrow && open ? false : layout.outlineOpen,
    };
  }
  return {
    ...layout,
    outlineOpen: open,
    inspectorOpen: narrow && open ? false : layout.inspectorOpen,
  };
}
