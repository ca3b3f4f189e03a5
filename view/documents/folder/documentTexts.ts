// Document pairs whose bytes differ are compared by their texts, as the file
// views compare them: the engine names a few waiting pairs at a time, the
// page reads both files' bytes, extracts the texts with its document readers
// and hands them back, and the engine decides the pair and sends the new
// counts. Pairs with equal bytes are never asked for. One pair at a time, so
// the page holds at most one pair's bytes however many documents differ.

import { useEffect } from 'react';
import type { FolderSessionStatus } from '../../native/folderSchemas';
import type { FolderEngine, FolderSideName } from './nativeFolderTabs';
import { OPEN_READ_BYTES } from './useNativePair';

/** Waiting pairs asked for at once. */
export const DOCUMENT_BATCH = 8;

export type DocumentReader = (bytes: Uint8Array, name: string) => Promise<string>;

export const TOO_LARGE_DOCUMENT = 'ファイルが大きすぎるため取り出せません（上限 20 MiB）';

export function base64Bytes(data: string): Uint8Array {
  const raw = atob(data);
  const out = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
  return out;
}

const message = (error: unknown) =>
  error instanceof Error && error.message ? error.message : String(error);

/** Decides every waiting document pair of the session's run, until none is left or `signal` aborts. */
export async function decideDocuments(
  engine: FolderEngine,
  session: Pick<FolderSessionStatus, 'sessionId' | 'generation'>,
  readText: DocumentReader,
  signal: AbortSignal,
): Promise<void> {
  const { sessionId, generation } = session;
  const textOf = async (rowId: number, path: string, side: FolderSideName) => {
    const entry = await engine.invoke('native_read_folder_entry', {
      sessionId,
      generation,
      rowId,
      side,
      asBytes: true,
      maxBytes: OPEN_READ_BYTES,
    });
    if (!entry.present || !('data' in entry)) throw new Error(`${path} を読み込めませんでした`);
    if (entry.truncated) throw new Error(TOO_LARGE_DOCUMENT);
    return readText(base64Bytes(entry.data), path);
  };
  while (!signal.aborted) {
    const waiting = await engine.invoke('native_get_folder_documents', {
      sessionId,
      generation,
      limit: DOCUMENT_BATCH,
    });
    if (waiting.rows.length === 0) return;
    for (const row of waiting.rows) {
      if (signal.aborted) return;
      let texts: { left: string; right: string } | { failure: string };
      try {
        const left = await textOf(row.id, row.path, 'left');
        const right = await textOf(row.id, row.path, 'right');
        texts = { left, right };
      } catch (error) {
        texts = { failure: message(error) };
      }
      if (signal.aborted) return;
      await engine.invoke('native_set_folder_document_texts', {
        sessionId,
        generation,
        rowId: row.id,
        ...texts,
      });
    }
  }
}

/** Runs `decideDocuments` for the shown session's completed run while the view is there. */
export function useDocumentTexts(
  engine: FolderEngine,
  session: FolderSessionStatus | null,
  readText: DocumentReader,
): void {
  const ready = session !== null && session.phase === 'completed' && session.documents.waiting > 0;
  const sessionId = ready ? session.sessionId : null;
  const generation = ready ? session.generation : -1;
  useEffect(() => {
    if (sessionId === null) return;
    const controller = new AbortController();
    // A newer run makes the engine refuse the old one's pairs; that run asks again.
    void decideDocuments(engine, { sessionId, generation }, readText, controller.signal).catch(
      () => null,
    );
    return () => controller.abort();
  }, [engine, sessionId, generation, readText]);
}
