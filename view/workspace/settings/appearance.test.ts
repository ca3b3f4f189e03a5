// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import {
  applyAppearance,
  readDensity,
  readPalette,
  readSystemScheme,
  readTheme,
  resolveTheme,
} from './appearance';

describe('appearance values', () => {
  it('reads stored values, anything unknown as the default', () => {
    expect([null, 'light', 'dark', 'system', 'auto'].map(readTheme)).toEqual([
      'system',
      'light',
      'dark',
      'system',
      'system',
    ]);
    expect([null, 'compact', 'standard', 'dense'].map(readDensity)).toEqual([
      'standard',
      'compact',
      'standard',
      'standard',
    ]);
    expect([null, 'accessible', 'protanopia'].map(readPalette)).toEqual([
      'default',
      'accessible',
      'default',
    ]);
    expect([1, 'light', 'dark', 'none', undefined].map(readSystemScheme)).toEqual([
      'none',
      'light',
      'dark',
      'none',
      'none',
    ]);
  });

  it('is dark under "system" when the desktop gives no preference', () => {
    expect(resolveTheme('system', 'none')).toBe('dark');
    expect(resolveTheme('system', 'light')).toBe('light');
    expect(resolveTheme('system', 'dark')).toBe('dark');
    expect(resolveTheme('light', 'dark')).toBe('light');
    expect(resolveTheme('dark', 'light')).toBe('dark');
  });

  it('marks the document with the theme, the density and the palette', () => {
    applyAppearance({
      theme: 'system',
      density: 'compact',
      palette: 'accessible',
      system: 'light',
    });
    const root = document.documentElement;
    expect([root.classList.contains('light'), root.classList.contains('dark')]).toEqual([
      true,
      false,
    ]);
    expect(root.dataset.density).toBe('compact');
    expect(document.body.classList.contains('palette-accessible')).toBe(true);
    applyAppearance({ theme: 'system', density: 'standard', palette: 'default', system: 'none' });
    expect([root.classList.contains('light'), root.classList.contains('dark')]).toEqual([
      false,
      true,
    ]);
    expect(document.body.classList.contains('palette-accessible')).toBe(false);
  });
});
