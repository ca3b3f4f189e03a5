import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

// The view layer's tree, lowest first: a module imports only from its own
// layer or those below it. Inside the workspace the order goes on folder by
// folder, and there a folder imports only from itself or a lower layer, never
// from a neighbour on its own layer. A folder split across the controller
// names its upper files (a file stands for itself and its test).
const LAYERS: readonly (readonly string[])[] = [
  ['contract'],
  ['text', 'documents', 'native'],
  ['workers', 'workspace/model'],
  // The window's services: notices, questions, the live region; stores without a tab.
  [
    'workspace/notices.ts',
    'workspace/confirmations.ts',
    'workspace/announcer.ts',
    'workspace/recents',
    'workspace/share',
    'workspace/intake',
  ],
  ['workspace/protectedData.ts', 'workspace/launch', 'workspace/review'],
  ['workspace/autosave', 'workspace/edit'],
  ['workspace/library', 'workspace/inspector', 'workspace/storageNotices.ts'],
  // The controller, in parts by concern, and what acts on a tab through it.
  ['workspace/controller'],
  ['workspace/workspaceController.ts'],
  ['workspace/testing', 'workspace/edit/editCommands.ts', 'workspace/edit/editTarget.ts'],
  ['workspace/commands', 'workspace/launch/launchController.ts'],
  ['workspace/workspaceController.test.ts', 'workspace/comparisonSettings.test.ts'],
  // React: the stored settings and the AI state under the shared pieces of
  // the screens, the kinds' views over those, the screens that host a kind
  // and the settings page on top.
  ['workspace/settings'],
  ['workspace/ai'],
  ['workspace/ui'],
  ['workspace/kinds'],
  ['workspace/screens', 'workspace/settingsPage', 'workspace/updates'],
  ['workspace/palette'],
  ['workspace/AppShell.tsx'],
  ['diagnostics', 'main.tsx'],
];

const ROOT = __dirname;

interface Place {
  readonly rank: number;
  /** The entry of the order the module falls under. */
  readonly name: string;
}

const NOWHERE: Place = { rank: -1, name: '' };

function covers(name: string, rel: string): boolean {
  if (rel === name || rel.startsWith(`${name}/`)) return true;
  const file = /^(.*)\.(tsx?)$/.exec(name);
  return file !== null && new RegExp(`^${file[1]}\\.test\\.tsx?$`).test(rel);
}

function placeOf(path: string): Place {
  const rel = relative(ROOT, path).split('\\').join('/');
  let best = NOWHERE;
  LAYERS.forEach((names, rank) => {
    for (const name of names) {
      if (covers(name, rel) && name.length > best.name.length) best = { rank, name };
    }
  });
  return best;
}

const layerOf = (path: string) => placeOf(path).rank;

/** Whether an import from `from` to `to` goes up or sideways where the order forbids it. */
function forbidden(from: Place, to: Place): boolean {
  if (from.rank < 0) return false;
  if (to.rank > from.rank) return true;
  const inWorkspace = (p: Place) => p.name.startsWith('workspace/');
  return to.rank === from.rank && to.name !== from.name && inWorkspace(from) && inWorkspace(to);
}

function upwardImports(files: readonly string[], read: (file: string) => string): string[] {
  const upward: string[] = [];
  for (const file of files) {
    const from = placeOf(file);
    // A worker's entry, `new URL('./entry.ts', import.meta.url)`, is a module this one loads.
    for (const match of read(file).matchAll(/(?:from|import|new URL)\s*\(?\s*'(\.[^']+)'/g)) {
      const to = placeOf(resolve(dirname(file), match[1]!));
      if (forbidden(from, to)) upward.push(`${relative(ROOT, file)} → ${match[1]}`);
    }
  }
  return upward;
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
    expect(upwardImports(sources(ROOT), (file) => readFileSync(file, 'utf8'))).toEqual([]);
  });

  it('finds an import up or sideways inside the workspace', () => {
    // Modules as they stood before the workspace had an order of its own.
    const modules: Record<string, string> = {
      'workspace/ui/Tabs.tsx': "import { kindOf } from '../kinds/registry';",
      'workspace/settings/Page.tsx': "import { Section } from '../ai/Section';",
      'workspace/ai/Section.tsx': "import { windowSettings } from '../settings/windowSettings';",
      'workspace/library/memory.ts': "import { withController } from '../testing/testController';",
      'workspace/screens/Panel.tsx': "import { Prefs } from '../settingsPage/Prefs';",
      'workspace/kinds/textKind.tsx': "import { useController } from '../ui/workspaceContext';",
    };
    const files = Object.keys(modules).map((name) => join(ROOT, name));
    const found = upwardImports(files, (file) => modules[relative(ROOT, file)]!);
    expect(found).toEqual([
      'workspace/ui/Tabs.tsx → ../kinds/registry',
      'workspace/settings/Page.tsx → ../ai/Section',
      'workspace/library/memory.ts → ../testing/testController',
      'workspace/screens/Panel.tsx → ../settingsPage/Prefs',
    ]);
  });

  it('knows the layer of every module', () => {
    const unplaced = sources(ROOT).filter((f) => layerOf(f) < 0 && !f.endsWith('layers.test.ts'));
    expect(unplaced.map((f) => relative(ROOT, f))).toEqual([]);
  });
});
