// A folder pair opened as a file comparison: each text side comes with the
// identifier the host hands out for that file under the chosen folder, so an
// edit can be saved back to it as to a file the user picked. The page names
// only the row; the host knows the path.

import type { FolderSessionStatus, NativeFolderRow } from '../../native/folderSchemas';
import type { FolderEngine, FolderSideName } from './nativeFolderTabs';
import { OPEN_READ_BYTES, readSide } from './useNativePair';

export interface FolderPairFile {
  readonly content: string;
  readonly filename: string;
  /** The file it can be saved back to, with the text as it was read. */
  readonly savedFile?: { readonly fileId: string; readonly savedText: string };
}

export interface SavableSide {
  readonly text: string;
  readonly fileId: string | null;
}

export const TOO_LARGE_TO_OPEN = 'ファイルが大きすぎるため開けません（上限 20 MiB）';

/**
 * A text side as the comparison shows it, and its file's identifier. The
 * host reads the file for its identifier before the page reads its text, so
 * a change between the two reads makes a later save ask instead of
 * overwriting it. A side that is not text gets no identifier.
 */
export async function readSavableSide(
  engine: FolderEngine,
  session: FolderSessionStatus,
  row: NativeFolderRow,
  side: FolderSideName,
): Promise<SavableSide | null> {
  const fileId = await engine
    .invoke('native_choose_folder_file', {
      sessionId: session.sessionId,
      generation: session.generation,
      rowId: row.id,
      side,
    })
    .then((chosen) => chosen.fileId)
    // Without an identifier the side still opens; it saves only under a new name.
    .catch(() => null);
  const release = () => {
    if (fileId !== null) {
      void engine.invoke('native_release_chosen_file', { fileId }).catch(() => {});
    }
  };
  const text = await readSide(engine, session, row, side, OPEN_READ_BYTES);
  if (text.kind === 'failed') {
    release();
    throw new Error(text.message);
  }
  if (text.kind !== 'text') {
    release();
    return null;
  }
  if (text.truncated) {
    release();
    throw new Error(TOO_LARGE_TO_OPEN);
  }
  return { text: text.text, fileId };
}

export function pairFile(side: SavableSide | null, filename: string): FolderPairFile {
  if (side === null) return { content: '', filename };
  if (side.fileId === null) return { content: side.text, filename };
  return {
    content: side.text,
    filename,
    savedFile: { fileId: side.fileId, savedText: side.text },
  };
}
