// Reading one side of a folder comparison on the main thread: the limits and
// skips in the picker's order, then documents and workbooks turned into text
// as the file intake does it, up to 16 at a time. Other files stay as the
// picker handed them over; the comparison reads them in its worker.

import { ComparisonWorkerCancelledError } from '../../contract';
import {
  FOLDER_READ_LIMITS,
  type FolderFileEntry,
  type FolderFileSource,
  type FolderSide,
  type FolderSkip,
} from './folderTypes';

export const BINARY_EXTENSIONS: ReadonlySet<string> = new Set(
  (
    '7z avi bmp bz2 class dll dmg doc exe flac gif gz ico jar jpeg jpg m4a m4v mkv mov mp3 mp4 ' +
    'ogg ogv otf png rar so tar ttf wav webm webp woff woff2 zip'
  ).split(' '),
);

/** A picked file: what the directory picker hands over. */
export interface PickedFile {
  readonly file: Blob;
  /** The path below the picked folder's parent, or "" when the picker gave none. */
  readonly relativePath: string;
  readonly name: string;
}

/** What the comparison gets of a file: its text when it is a converted document, else the file. */
export type SourceReader = (
  file: Blob,
  path: string,
  signal: AbortSignal,
) => Promise<FolderFileSource>;

export const extensionOf = (path: string) => {
  const dot = path.lastIndexOf('.');
  return dot < 0 ? '' : path.slice(dot + 1).toLowerCase();
};

function throwIfCancelled(signal: AbortSignal): void {
  if (!signal.aborted) return;
  const reason: unknown = signal.reason;
  throw new ComparisonWorkerCancelledError(
    reason === 'user' || reason === 'shutdown' || reason === 'timeout' || reason === 'engine'
      ? reason
      : 'superseded',
  );
}

const collator = new Intl.Collator();

/** The longest the main thread works on a side before it lets the window answer. */
const SLICE_MS = 30;
/** After the next frame is drawn, or a short while when no frame comes (a hidden window). */
const nextTask = () =>
  new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, 50);
    if (typeof requestAnimationFrame === 'function') {
      requestAnimationFrame(() => {
        clearTimeout(timer);
        setTimeout(resolve, 0);
      });
    }
  });

/** The display name of a side: the first path component of its first entry, or "フォルダ". */
export function sideDisplayName(entries: readonly FolderFileEntry[]): string {
  const first = entries[0];
  if (first === undefined) return 'フォルダ';
  return first.name.split('/')[0] || 'フォルダ';
}

export async function readFolderSide(
  files: readonly PickedFile[],
  signal: AbortSignal,
  readSource: SourceReader,
): Promise<FolderSide> {
  throwIfCancelled(signal);
  const { maxFiles, maxFileBytes, maxTotalBytes, readConcurrency } = FOLDER_READ_LIMITS;
  const accepted: { picked: PickedFile; path: string; size: number }[] = [];
  const skips: FolderSkip[] = [];
  let total = 0;
  // A picked file answers its size slowly (a tenth of a millisecond each), so
  // thousands of them are asked a slice at a time, between which the window
  // answers input.
  let sliceStart = performance.now();
  for (const picked of files) {
    if (performance.now() - sliceStart > SLICE_MS) {
      await nextTask();
      throwIfCancelled(signal);
      sliceStart = performance.now();
    }
    const path = picked.relativePath || picked.name;
    if (accepted.length >= maxFiles) {
      skips.push({ path, reason: 'too-many-files' });
      continue;
    }
    if (BINARY_EXTENSIONS.has(extensionOf(path))) {
      skips.push({ path, reason: 'binary' });
      continue;
    }
    const size = picked.file.size;
    if (size > maxFileBytes) skips.push({ path, reason: 'file-too-large' });
    else if (total + size > maxTotalBytes) skips.push({ path, reason: 'folder-too-large' });
    else {
      total += size;
      accepted.push({ picked, path, size });
    }
  }

  const entries: FolderFileEntry[] = [];
  let cursor = 0;
  const reader = async () => {
    while (cursor < accepted.length) {
      const { picked, path, size } = accepted[cursor++]!;
      throwIfCancelled(signal);
      try {
        const source = await readSource(picked.file, path, signal);
        throwIfCancelled(signal);
        entries.push({
          name: path,
          path,
          source,
          size: typeof source === 'string' ? source.length * 2 : size,
        });
      } catch (error) {
        throwIfCancelled(signal);
        if (error instanceof ComparisonWorkerCancelledError) throw error;
        skips.push({ path, reason: 'parse-failed' });
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(readConcurrency, accepted.length) }, reader));
  throwIfCancelled(signal);
  entries.sort((a, b) => collator.compare(a.name, b.name));
  return { name: sideDisplayName(entries), entries, skips };
}
