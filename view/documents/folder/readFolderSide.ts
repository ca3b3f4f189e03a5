// Reading one side of a folder comparison on the main thread: the limits and
// skips in the picker's order, then up to 16 reads at a time, documents and
// workbooks turned into text as the file intake does it.

import { ComparisonWorkerCancelledError } from '../../contract';
import { DOCUMENT_READERS } from '../../workspace/intake/documentReaders';
import { decodeWithDetection } from '../../workspace/intake/encodingDetection';
import type { FileKind } from '../../workspace/model/fileKinds';
import {
  FOLDER_READ_LIMITS,
  type FolderFileEntry,
  type FolderSide,
  type FolderSkip,
} from './folderTypes';

export const BINARY_EXTENSIONS: ReadonlySet<string> = new Set(
  (
    '7z avi bmp bz2 class dll dmg doc exe flac gif gz ico jar jpeg jpg m4a m4v mkv mov mp3 mp4 ' +
    'ogg ogv otf png rar so tar ttf wav webm webp woff woff2 zip'
  ).split(' '),
);

const CONVERTED: Readonly<Record<string, FileKind | 'delimited'>> = {
  pdf: 'pdf',
  docx: 'docx',
  xlsx: 'excel',
  xls: 'excel',
  csv: 'delimited',
  tsv: 'delimited',
};

/** A picked file: what the directory picker hands over. */
export interface PickedFile {
  readonly file: Blob;
  /** The path below the picked folder's parent, or "" when the picker gave none. */
  readonly relativePath: string;
  readonly name: string;
}

export type TextReader = (file: Blob, path: string, signal: AbortSignal) => Promise<string>;

const extensionOf = (path: string) => {
  const dot = path.lastIndexOf('.');
  return dot < 0 ? '' : path.slice(dot + 1).toLowerCase();
};

const utf8 = new TextDecoder('utf-8', { fatal: false });

/** How a file becomes text: documents and workbooks by their readers, CSV and TSV with detection, the rest as UTF-8. */
export const readAsText: TextReader = async (file, path, signal) => {
  const kind = CONVERTED[extensionOf(path)];
  if (kind === 'delimited')
    return decodeWithDetection(new Uint8Array(await file.arrayBuffer())).text;
  if (kind !== undefined) {
    const read = DOCUMENT_READERS[kind];
    if (read === undefined) throw new Error('この形式のファイルはまだ読み込めません。');
    return read(new File([file], path.split('/').pop() ?? path), signal);
  }
  return utf8.decode(await file.arrayBuffer());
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

/** The display name of a side: the first path component of its first entry, or "フォルダ". */
export function sideDisplayName(entries: readonly FolderFileEntry[]): string {
  const first = entries[0];
  if (first === undefined) return 'フォルダ';
  return first.name.split('/')[0] || 'フォルダ';
}

export async function readFolderSide(
  files: readonly PickedFile[],
  signal: AbortSignal,
  readText: TextReader = readAsText,
): Promise<FolderSide> {
  throwIfCancelled(signal);
  const { maxFiles, maxFileBytes, maxTotalBytes, readConcurrency } = FOLDER_READ_LIMITS;
  const accepted: { picked: PickedFile; path: string }[] = [];
  const skips: FolderSkip[] = [];
  let total = 0;
  for (const picked of files) {
    const path = picked.relativePath || picked.name;
    if (accepted.length >= maxFiles) skips.push({ path, reason: 'too-many-files' });
    else if (BINARY_EXTENSIONS.has(extensionOf(path))) skips.push({ path, reason: 'binary' });
    else if (picked.file.size > maxFileBytes) skips.push({ path, reason: 'file-too-large' });
    else if (total + picked.file.size > maxTotalBytes) {
      skips.push({ path, reason: 'folder-too-large' });
    } else {
      total += picked.file.size;
      accepted.push({ picked, path });
    }
  }

  const entries: FolderFileEntry[] = [];
  let cursor = 0;
  const reader = async () => {
    while (cursor < accepted.length) {
      const { picked, path } = accepted[cursor++]!;
      throwIfCancelled(signal);
      try {
        const content = await readText(picked.file, path, signal);
        throwIfCancelled(signal);
        entries.push({ name: path, path, content });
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
