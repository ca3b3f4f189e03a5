// Theme, row density and diff palette: how stored values read, and how the
// chosen ones land on the document.

export type ThemePreference = 'light' | 'dark' | 'system';
export type Density = 'standard' | 'compact';
export type Palette = 'default' | 'accessible';
/** What the desktop says; "none" when it gives no preference or no answer. */
export type SystemScheme = 'light' | 'dark' | 'none';

export const THEME_KEY = 'theme';
export const DENSITY_KEY = 'kelvorin.density.v1';
export const PALETTE_KEY = 'kelvorin.palette.v1';
export const DENSITY_CHANGED_EVENT = 'kelvorin:density-changed';
export const PALETTE_CHANGED_EVENT = 'kelvorin:palette-changed';
export const ACCESSIBLE_PALETTE_CLASS = 'palette-accessible';

export const ROW_HEIGHT: Readonly<Record<Density, number>> = { standard: 28, compact: 22 };

export function readTheme(value: string | null): ThemePreference {
  return value === 'light' || value === 'dark' || value === 'system' ? value : 'system';
}

export function readDensity(value: string | null): Density {
  return value === 'compact' ? 'compact' : 'standard';
}

export function readPalette(value: string | null): Palette {
  return value === 'accessible' ? 'accessible' : 'default';
}

export function readSystemScheme(value: unknown): SystemScheme {
  return value === 'light' || value === 'dark' ? value : 'none';
}

/** The theme shown: the choice, or the desktop's; dark when the desktop says nothing. */
export function resolveTheme(preference: ThemePreference, system: SystemScheme): 'light' | 'dark' {
  if (preference !== 'system') return preference;
  return system === 'light' ? 'light' : 'dark';
}

export interface AppearanceState {
  readonly theme: ThemePreference;
  readonly density: Density;
  readonly palette: Palette;
  readonly system: SystemScheme;
}

/** Puts the state on the document: the theme class on the root, density, palette class. */
export function applyAppearance(state: AppearanceState, doc: Document = document): void {
  const shown = resolveTheme(state.theme, state.system);
  const root = doc.documentElement;
  root.classList.toggle('dark', shown === 'dark');
  root.classList.toggle('light', shown === 'light');
  root.style.colorScheme = shown;
  root.dataset.density = state.density;
  doc.body?.classList.toggle(ACCESSIBLE_PALETTE_CLASS, state.palette === 'accessible');
}
