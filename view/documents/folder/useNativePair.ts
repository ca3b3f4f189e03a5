// Both sides of the chosen row, read from disk when the row is shown: the
// engine answers with the file as it is now, decoded with its detected
// encoding, so the page holds only the pair on screen.

import { useEffect, useState } from 'react';
import type { FolderSessionStatus, NativeFolderRow } from '../../native/folderSchemas';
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

export function useNativePair(
  engine: FolderEngine,
  session: FolderSessionStatus | null,
  row: NativeFolderRow | null,
): { readonly left: PairSide; readonly right: PairSide } {
  const key =
    session && row ? `${session.sessionId}:${session.generation}:${row.id}:${row.changed}` : null;
  const [texts, setTexts] = useState<{ key: string; left: PairSide; right: PairSide } | null>(null);
  const hasLeft = row !== null && row.status !== 'right-only';
  const hasRight = row !== null && row.status !== 'left-only';
  useEffect(() => {
    if (key === null || session === null || row === null) return;
    let current = true;
    void Promise.all([
      hasLeft ? readSide(engine, session, row, 'left', PREVIEW_READ_BYTES) : ABSENT,
      hasRight ? readSide(engine, session, row, 'right', PREVIEW_READ_BYTES) : ABSENT,
    ]).then(([left, right]) => {
      if (current) setTexts({ key, left, right });
    });
    return () => {
      current = false;
    };
    // The key names the session, the run and the row.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, engine, hasLeft, hasRight]);
  if (texts === null || texts.key !== key) {
    return { left: hasLeft ? LOADING : ABSENT, right: hasRight ? LOADING : ABSENT };
  }
  return texts;
}
