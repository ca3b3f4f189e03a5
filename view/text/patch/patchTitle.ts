// What a pasted patch is called: the files it changes, read from its file
// headers ("diff --git", "+++", "---"), without parsing its hunks.

import { cleanPath, gitLineNames, headerName } from './patchNames';

/** How far into a pasted patch its headers are looked for. */
const HEADER_SCAN = 256 * 1024;

/** The paths a patch changes, in order, each once; a deleted file by its old name. */
export function patchFilePaths(text: string): string[] {
  const paths: string[] = [];
  const seen = new Set<string>();
  const add = (path: string) => {
    if (path === '' || seen.has(path)) return;
    seen.add(path);
    paths.push(path);
  };
  let oldPath = '';
  const start = text.length > HEADER_SCAN ? text.slice(0, HEADER_SCAN) : text;
  for (const raw of start.split('\n')) {
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    if (line.startsWith('diff --git ')) {
      const names = gitLineNames(line.slice('diff --git '.length));
      if (names) add(cleanPath(names[1]) || cleanPath(names[0]));
      oldPath = '';
    } else if (line.startsWith('--- ')) {
      oldPath = cleanPath(headerName(line.slice(4)) ?? '');
    } else if (line.startsWith('+++ ')) {
      add(cleanPath(headerName(line.slice(4)) ?? '') || oldPath);
      oldPath = '';
    }
  }
  return paths;
}

const fileName = (path: string) => path.slice(path.lastIndexOf('/') + 1);

/** "a.c", "a.c, b.c" or "a.c ほか 3 ファイル"; null when no header names a file. */
export function patchTitle(text: string): string | null {
  const paths = patchFilePaths(text);
  const [first, second] = paths;
  if (first === undefined) return null;
  if (paths.length === 1) return fileName(first);
  if (paths.length === 2 && second !== undefined) return `${fileName(first)}, ${fileName(second)}`;
  return `${fileName(first)} ほか ${paths.length - 1} ファイル`;
}
