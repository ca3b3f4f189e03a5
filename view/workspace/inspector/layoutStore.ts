// The window's one layout of the side panels, read from the remembered keys
// at start and written back on every change while the window is wide enough.

import { windowWorkspaceStorage } from '../autosave/workspaceDatabase';
import {
  readLayout,
  toggled,
  writeLayout,
  type InspectorTab,
  type PanelLayout,
  type PrefsStorage,
} from './layoutPrefs';

export interface LayoutStore {
  subscribe(listener: () => void): () => void;
  getSnapshot(): PanelLayout;
  setOpen(panel: 'inspector' | 'outline', open: boolean): void;
  /** Opening a tab opens the panel. */
  showTab(tab: InspectorTab): void;
}

export function createLayoutStore(storage: PrefsStorage | null, width: () => number): LayoutStore {
  let layout = readLayout(storage, width());
  const listeners = new Set<() => void>();
  const commit = (next: PanelLayout) => {
    layout = next;
    writeLayout(storage, layout, width());
    for (const listener of [...listeners]) listener();
  };
  return {
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getSnapshot: () => layout,
    setOpen(panel, open) {
      commit(toggled(layout, panel, open, width()));
    },
    showTab(tab) {
      commit({ ...toggled(layout, 'inspector', true, width()), inspectorTab: tab });
    },
  };
}

let windowLayout: LayoutStore | null = null;

export function windowLayoutStore(): LayoutStore {
  if (!windowLayout) {
    const storage: PrefsStorage = windowWorkspaceStorage();
    windowLayout = createLayoutStore(storage, () =>
      typeof window === 'undefined' ? 1280 : window.innerWidth,
    );
  }
  return windowLayout;
}
