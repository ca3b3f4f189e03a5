// Pairing the files of two folders by their path below the picked folder and
// comparing each pair line by line (line-ending-only and final-break-only
// differences count as the same, as in the plain text diff).

import { diffTextPlain } from '../../text/plainDiff';
import type { FolderCompareEntry, FolderEntryStatus, FolderFileEntry } from './folderTypes';

const ORDER: readonly FolderEntryStatus[] = ['different', 'left-only', 'right-only', 'same'];
const collator = new Intl.Collator();

/** The pairing key: the name without its first path component. */
export function pairingKey(name: string): string {
  const slash = name.indexOf('/');
  return slash < 0 ? name : name.slice(slash + 1);
}

function keyed(entries: readonly FolderFileEntry[]): Map<string, string> {
  const map = new Map<string, string>();
  for (const entry of entries) {
    const key = pairingKey(entry.name);
    map.delete(key); // the later entry wins, at its own position
    map.set(key, entry.content);
  }
  return map;
}

/** Lines of a text as the line comparison counts them (a final break adds none). */
function lineCount(text: string): number {
  if (text === '') return 0;
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 10) n++;
    else if (c === 13) {
      n++;
      if (text.charCodeAt(i + 1) === 10) i++;
    }
  }
  const last = text.charCodeAt(text.length - 1);
  return last === 10 || last === 13 ? n : n + 1;
}

export function compareEntry(name: string, left: string, right: string): FolderCompareEntry {
  // Identical files, most of a folder, need no alignment.
  if (left === right) {
    const total = lineCount(left);
    return {
      name,
      status: 'same',
      leftContent: left,
      rightContent: right,
      stats: { added: 0, removed: 0, modified: 0, unchanged: total, total },
      previewStart: { left: 1, right: 1 },
    };
  }
  const { lines, stats } = diffTextPlain(left, right, false);
  const first = lines.find((row) => row.type !== 'equal');
  const status = stats.added + stats.removed + stats.modified > 0 ? 'different' : 'same';
  return {
    name,
    status,
    leftContent: left,
    rightContent: right,
    stats,
    previewStart: { left: first?.leftLineNo ?? 1, right: first?.rightLineNo ?? 1 },
  };
}

export function compareFolders(
  leftFiles: readonly FolderFileEntry[],
  rightFiles: readonly FolderFileEntry[],
  onProgress: (done: number, total: number) => void = () => undefined,
): FolderCompareEntry[] {
  const left = keyed(leftFiles);
  const right = keyed(rightFiles);
  const keys = [...left.keys(), ...[...right.keys()].filter((k) => !left.has(k))];
  onProgress(0, keys.length);
  const out: FolderCompareEntry[] = [];
  keys.forEach((key, i) => {
    const l = left.get(key);
    const r = right.get(key);
    if (l !== undefined && r !== undefined) out.push(compareEntry(key, l, r));
    else if (l !== undefined) out.push({ name: key, status: 'left-only', leftContent: l });
    else out.push({ name: key, status: 'right-only', rightContent: r! });
    onProgress(i + 1, keys.length);
  });
  return out.sort(
    (a, b) => ORDER.indexOf(a.status) - ORDER.indexOf(b.status) || collator.compare(a.name, b.name),
  );
}

export function folderProgressPercent(done: number, total: number): number {
  return total === 0 ? 0 : Math.min(99, Math.floor((done / total) * 99));
}
