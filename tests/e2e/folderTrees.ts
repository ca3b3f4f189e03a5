// The steps the folder tests share: two trees written from a table of files,
// the folder mode opened from the start screen, both sides chosen in the
// host's real folder chooser and the comparison run until its counts say so.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { chooseFolderSide } from './nativeDialogs';
import type { Session } from './webdriver';
import { clickButton, waitForText } from './workspacePage';

/** A side's files by relative path (folders on the way are made); a side may be empty. */
export type TreeFiles = Readonly<Record<string, string | Uint8Array>>;

export interface FolderTrees {
  readonly root: string;
  readonly left: string;
  readonly right: string;
}

/**
 * Writes both trees in a fresh folder under `parent`: `left` and `right` are
 * the sides' folder names (what the pickers then show).
 */
export function writeFolderTrees(
  parent: string,
  files: { readonly left: TreeFiles; readonly right: TreeFiles },
  names: { readonly left: string; readonly right: string } = { left: 'left', right: 'right' },
): FolderTrees {
  mkdirSync(parent, { recursive: true });
  const root = mkdtempSync(join(parent, 'folders-'));
  const write = (side: string, tree: TreeFiles) => {
    mkdirSync(side, { recursive: true });
    for (const [path, content] of Object.entries(tree)) {
      mkdirSync(dirname(join(side, path)), { recursive: true });
      writeFileSync(join(side, path), content);
    }
  };
  const left = join(root, names.left);
  const right = join(root, names.right);
  write(left, files.left);
  write(right, files.right);
  return { root, left, right };
}

/** From the start screen into the folder mode of the tab. */
export async function openFolderMode(session: Session): Promise<void> {
  await session.waitFor(() =>
    session.execute<boolean>('return !!document.querySelector(".mode-links")'),
  );
  await clickButton(session, 'フォルダを比較');
  await session.waitFor(() =>
    session.execute<boolean>('return !!document.querySelector(".folder-view")'),
  );
}

/** Chooses both sides in the real chooser, each shown by its folder's name once chosen. */
export async function chooseFolders(session: Session, left: string, right: string): Promise<void> {
  await chooseFolderSide(session, 'left', left);
  await waitForText(session, '.folder-pickers', basename(left));
  await chooseFolderSide(session, 'right', right);
  await waitForText(session, '.folder-pickers', basename(right));
}

/**
 * The whole way from the start screen: the folder mode, both folders chosen,
 * "比較開始", and the counts once they contain `counts`.
 */
export async function compareFolders(
  session: Session,
  left: string,
  right: string,
  counts: string,
): Promise<void> {
  await openFolderMode(session);
  await chooseFolders(session, left, right);
  await clickButton(session, '比較開始');
  await waitForText(session, '.folder-counts', counts);
}
