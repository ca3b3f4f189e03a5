import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

// The view layer's tree, lowest first: a module imports only from its own
// layer or those below it. Kinds sit with the screens, since each kind's
// entry holds the view it renders.
const LAYERS: readonly (readonly string[])[] = [
  ['contract'],
  ['text', 'documents', 'native'],
  ['workers', 'workspace/model'],
  [
    'workspace/intake',
    'workspace/autosave',
    'workspace/commands',
    'workspace/testing',
    'workspace',
  ],
  [
    'workspace/ui',
    'workspace/kinds',
    'workspace/settings',
    'workspace/ai',
    'workspace/updates',
    'workspace/palette',
    'workspace/AppShell.tsx',
  ],
  ['diagnostics', 'main.tsx'],
];

const ROOT = __dirname;

function layerOf(path: string): number {
  const rel = relative(ROOT, path).split('\\').join('/');
  let best = -1;
  let bestLength = -1;
  LAYERS.forEach((names, rank) => {
    for (const name of names) {
      const inside = rel === name || rel.startsWith(`${name}/`);
      if (inside && name.length > bestLength) {
        best = rank;
        bestLength = name.length;
      }
    }
  });
  return best;
}

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.(ts|tsx)$/.test(name) ? [path] : [];
  });
}

describe('the layers of the view', () => {
  it('has no import from a lower layer up', () => {
    const upward: string[] = [];
    for (const file of sources(ROOT)) {
      const from = layerOf(file);
      const text = readFileSync(file, 'utf8');
      // A worker's entry, `new URL('./entry.ts', import.meta.url)`, is a module this one loads.
      for (const match of text.matchAll(/(?:from|import|new URL)\s*\(?\s*'(\.[^']+)'/g)) {
        const target = resolve(dirname(file), match[1]!);
        const to = layerOf(target);
        if (from >= 0 && to > from) upward.push(`${relative(ROOT, file)} → ${match[1]}`);
      }
    }
    expect(upward).toEqual([]);
  });

  it('knows the layer of every module', () => {
    const unplaced = sources(ROOT).filter((f) => layerOf(f) < 0 && !f.endsWith('layers.test.ts'));
    expect(unplaced.map((f) => relative(ROOT, f))).toEqual([]);
  });
});
