// Both sides of the chosen row, read from disk when the row is shown: the
// engine answers with the file as it is now, decoded with its detected
// encoding (a document's bytes, whose text the page's reader extracts), so
// the page holds only the pair on screen.

import { useEffect, useState } from 'react';
import type { FolderSessionStatus, NativeFolderRow } from '../../native/folderSchemas';
import { base64Bytes, TOO_LARGE_DOCUMENT, type DocumentReader } from './documentTexts';
import type { FolderEngine, FolderSideName } from './nativeFolderTabs';

export type PairSide =
  | { readonly kind: 'absent' }
  | { readonly kind: 'loading' }
  | {
      readonly kind: 'text';
      readonly text: string;
      readonly encoding: string;
      readonly exact: boolean;
      readonly truncated: boolean;
    }
  | { readonly kind: 'binary' }
  | { readonly kind: 'link'; readonly target: string }
  | { readonly kind: 'folder' }
  | { readonly kind: 'special' }
  | { readonly kind: 'failed'; readonly message: string };

/** Bytes of a side the preview reads at most; the comparison reads the whole file. */
export const PREVIEW_READ_BYTES = 4 * 1024 * 1024;
/** The most a pair opened as a file comparison reads per side, as the intake allows. */
export const OPEN_READ_BYTES = 20 * 1024 * 1024;

export async function readSide(
  engine: FolderEngine,
  session: FolderSessionStatus,
  row: NativeFolderRow,
  side: FolderSideName,
  maxBytes: number,
): Promise<PairSide> {
  try {
    const entry = await engine.invoke('native_read_folder_entry', {
      sessionId: session.sessionId,
      generation: session.generation,
      rowId: row.id,
      side,
      maxBytes,
    });
    if (!entry.present) return { kind: 'absent' };
    if (entry.kind === 'link') return { kind: 'link', target: entry.target };
    if (entry.kind === 'folder') return { kind: 'folder' };
    if (entry.kind === 'special') return { kind: 'special' };
    if ('data' in entry) return { kind: 'binary' };
    if (entry.binary) return { kind: 'binary' };
    return {
      kind: 'text',
      text: entry.text,
      encoding: entry.encoding,
      exact: entry.exact,
      truncated: entry.truncated,
    };
  } catch (error) {
    return { kind: 'failed', message: error instanceof Error ? error.message : String(error) };
  }
}

const LOADING: PairSide = { kind: 'loading' };
const ABSENT: PairSide = { kind: 'absent' };

/** A document's side as the text its reader extracts, as the comparison saw it. */
async function readDocumentSide(
  engine: FolderEngine,
  session: FolderSessionStatus,
  row: NativeFolderRow,
  side: FolderSideName,
  readText: DocumentReader,
): Promise<PairSide> {
  try {
    const entry = await engine.invoke('native_read_folder_entry', {
      sessionId: session.sessionId,
      generation: session.generation,
      rowId: row.id,
      side,
      asBytes: true,
      maxBytes: OPEN_READ_BYTES,
    });
    if (!entry.present) return { kind: 'absent' };
    if (!('data' in entry)) return { kind: 'binary' };
    if (entry.truncated) return { kind: 'failed', message: TOO_LARGE_DOCUMENT };
    const text = await readText(base64Bytes(entry.data), row.path);
    return { kind: 'text', text, encoding: '', exact: true, truncated: false };
  } catch (error) {
    return { kind: 'failed', message: error instanceof Error ? error.message : String(error) };
  }
}

export function useNativePair(
  engine: FolderEngine,
  session: FolderSessionStatus | null,
  row: NativeFolderRow | null,
  readText?: DocumentReader,
): { readonly left: PairSide; readonly right: PairSide } {
  const key =
    session && row ? `${session.sessionId}:${session.generation}:${row.id}:${row.changed}` : null;
  const [texts, setTexts] = useState<{ key: string; left: PairSide; right: PairSide } | null>(null);
  const hasLeft = row !== null && row.status !== 'right-only';
  const hasRight = row !== null && row.status !== 'left-only';
  useEffect(() => {
    if (key === null || session === null || row === null) return;
    let current = true;
    const read = (side: FolderSideName) =>
      row.content === 'document' && readText
        ? readDocumentSide(engine, session, row, side, readText)
        : readSide(engine, session, row, side, PREVIEW_READ_BYTES);
    void Promise.all([hasLeft ? read('left') : ABSENT, hasRight ? read('right') : ABSENT]).then(
      ([left, right]) => {
        if (current) setTexts({ key, left, right });
      },
    );
    return () => {
      current = false;
    };
    // The key names the session, the run and the row.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, engine, hasLeft, hasRight, readText]);
  if (texts === null || texts.key !== key) {
    return { left: hasLeft ? LOADING : ABSENT, right: hasRight ? LOADING : ABSENT };
  }
  return texts;
}
