// The GTK choosers of the native engine and the git screen, driven with
// xdotool through the steps of `desktop.ts`, which wait for the chooser's
// window and for its close, never for a time.
import { statSync } from 'node:fs';
import { assertNoLongerNeighbour, chooseFile, chooseFolder } from './desktop';
import type { Session } from './webdriver';

/** Chooses `path` (a file, or a folder in a folder chooser) in the chooser titled `title`. */
export async function choosePath(title: string, path: string): Promise<void> {
  if (statSync(path).isDirectory()) {
    await chooseFolder(title, path);
    return;
  }
  assertNoLongerNeighbour(path);
  await chooseFile(title, path);
}

/** Chooses `path` for one side of the folder view through its picker and the real chooser. */
export async function chooseFolderSide(
  session: Session,
  side: 'left' | 'right',
  path: string,
): Promise<void> {
  await session.execute(
    'document.querySelector(`.folder-picker-button[data-side="${arguments[0]}"]`).click()',
    [side],
  );
  await choosePath(side === 'left' ? '左フォルダを選択' : '右フォルダを選択', path);
}
