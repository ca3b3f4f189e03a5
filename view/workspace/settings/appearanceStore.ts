// The window's appearance: the stored choices and the desktop's colour
// scheme, applied to the document whenever either changes. Density and
// palette changes are announced, so that views showing them read them again,
// here or in another window (through storage events).

import {
  DENSITY_CHANGED_EVENT,
  DENSITY_KEY,
  PALETTE_CHANGED_EVENT,
  PALETTE_KEY,
  THEME_KEY,
  readDensity,
  readPalette,
  readTheme,
  type AppearanceState,
  type Density,
  type Palette,
  type SystemScheme,
  type ThemePreference,
} from './appearance';
import type { SettingsStorage } from './settingsStorage';

/** Where the desktop's preference comes from: the portal in the program, the engine elsewhere. */
export interface SystemSchemeSource {
  current(): Promise<SystemScheme>;
  /** Calls back on every change; returns the unsubscribe. */
  listen(changed: (scheme: SystemScheme) => void): () => void;
}

export interface AppearanceStoreOptions {
  readonly storage: SettingsStorage;
  readonly events: Pick<Window, 'addEventListener' | 'removeEventListener' | 'dispatchEvent'>;
  readonly system: SystemSchemeSource;
  readonly apply: (state: AppearanceState) => void;
}

export class AppearanceStore {
  private state: AppearanceState;
  private readonly listeners = new Set<() => void>();
  private readonly stops: (() => void)[] = [];

  constructor(private readonly options: AppearanceStoreOptions) {
    this.state = { ...this.stored(), system: 'none' };
  }

  /** Starts following storage, the window's events and the desktop; applies the state now. */
  start(): void {
    const reread = () => this.set({ ...this.state, ...this.stored() });
    const { events } = this.options;
    for (const name of ['storage', DENSITY_CHANGED_EVENT, PALETTE_CHANGED_EVENT]) {
      events.addEventListener(name, reread);
      this.stops.push(() => events.removeEventListener(name, reread));
    }
    this.stops.push(this.options.system.listen((system) => this.set({ ...this.state, system })));
    void this.options.system.current().then(
      (system) => this.set({ ...this.state, system }),
      () => undefined,
    );
    this.options.apply(this.state);
  }

  stop(): void {
    for (const stop of this.stops.splice(0)) stop();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): AppearanceState => this.state;

  setTheme(theme: ThemePreference): void {
    this.options.storage.write(THEME_KEY, theme);
    this.set({ ...this.state, theme });
  }

  setDensity(density: Density): void {
    this.options.storage.write(DENSITY_KEY, density);
    this.set({ ...this.state, density });
    this.options.events.dispatchEvent(new Event(DENSITY_CHANGED_EVENT));
  }

  setPalette(palette: Palette): void {
    this.options.storage.write(PALETTE_KEY, palette);
    this.set({ ...this.state, palette });
    this.options.events.dispatchEvent(new Event(PALETTE_CHANGED_EVENT));
  }

  private stored(): Omit<AppearanceState, 'system'> {
    const { storage } = this.options;
    // A choice this window made but could not store stays in force.
    const keep = <T>(read: T, current: T | undefined, raw: string | null) =>
      raw === null && current !== undefined ? current : read;
    const theme = storage.read(THEME_KEY);
    const density = storage.read(DENSITY_KEY);
    const palette = storage.read(PALETTE_KEY);
    return {
      theme: keep(readTheme(theme), this.state?.theme, theme),
      density: keep(readDensity(density), this.state?.density, density),
      palette: keep(readPalette(palette), this.state?.palette, palette),
    };
  }

  private set(next: AppearanceState): void {
    const same =
      next.theme === this.state.theme &&
      next.density === this.state.density &&
      next.palette === this.state.palette &&
      next.system === this.state.system;
    if (same) return;
    this.state = next;
    this.options.apply(next);
    for (const listener of [...this.listeners]) listener();
  }
}
