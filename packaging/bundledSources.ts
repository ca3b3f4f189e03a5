import { mkdirSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, relative, resolve } from 'node:path';
import type { Plugin } from 'vite';

// Records which files of node_modules went into the bundle, so that the
// package's copyright file names every third-party work the program carries
// and nothing it does not. Each build (the page's and every worker's) writes
// its own list in a folder beside the output (build/view-sources for
// build/view); the page's build starts the set.

const projectRoot = resolve(import.meta.dirname, '..');

// node_modules may be a link to a shared copy; files are named as the lock file names them.
function modulesBase(): string {
  return dirname(realpathSync(resolve(projectRoot, 'node_modules')));
}

function bundledPath(id: string, base: string): string | undefined {
  // Helpers that the bundler writes itself come as virtual modules: "\0vite/…", "\0rolldown/…".
  const virtual = /^\0([@\w][\w.-]*)\//.exec(id);
  if (virtual) return `node_modules/${virtual[1]}/`;
  const file = id.split('?')[0] ?? '';
  if (!file.startsWith('/')) return undefined;
  let real = file;
  try {
    real = realpathSync(file);
  } catch {
    return undefined;
  }
  for (const root of [base, projectRoot]) {
    const path = relative(root, real);
    if (path.startsWith('node_modules/')) return path;
  }
  return undefined;
}

export function bundledSources(role: 'page' | 'worker'): Plugin {
  let listFolder = '';
  return {
    name: 'kelvorin-bundled-sources',
    apply: 'build',
    configResolved(config) {
      listFolder = `${resolve(config.root, config.build.outDir)}-sources`;
    },
    buildStart() {
      if (role === 'page') rmSync(listFolder, { recursive: true, force: true });
    },
    generateBundle(_options, bundle) {
      const base = modulesBase();
      const files = new Set<string>();
      const entries: string[] = [];
      for (const output of Object.values(bundle)) {
        const ids =
          output.type === 'chunk' ? Object.keys(output.modules) : (output.originalFileNames ?? []);
        if (output.type === 'chunk' && output.isEntry) entries.push(output.fileName);
        for (const id of ids) {
          const path = bundledPath(id, base);
          if (path) files.add(path);
        }
      }
      const name = (entries.sort()[0] ?? 'bundle').replace(/[^\w.-]/g, '_');
      mkdirSync(listFolder, { recursive: true });
      writeFileSync(
        resolve(listFolder, `${role}-${name}.json`),
        `${JSON.stringify([...files].sort(), null, 1)}\n`,
      );
    },
  };
}
