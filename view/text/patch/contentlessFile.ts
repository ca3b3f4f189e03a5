// What a patch says of a file it carries no lines for: a mode change, a
// rename or copy as it was, an empty file added or deleted. Shown instead of
// an empty diff, which would read as "nothing differs".

import type { PatchFile } from './patchTypes';

/** The sentences for a text file without hunks, null for one with hunks or a binary file. */
export function contentlessNotes(file: PatchFile): readonly string[] | null {
  if (file.isBinary || file.hunks.length > 0) return null;
  const notes: string[] = [];
  if (file.status === 'renamed') {
    notes.push(`内容を変えずに ${file.oldPath} から ${file.newPath} へ名前が変わりました。`);
  } else if (file.status === 'copied') {
    notes.push(`内容を変えずに ${file.oldPath} から ${file.newPath} へコピーされました。`);
  } else if (file.status === 'added') {
    notes.push('空のファイルとして追加されました。');
  } else if (file.status === 'deleted') {
    notes.push('空のファイルが削除されました。');
  }
  if (file.modeChange !== null) {
    notes.push(
      `ファイルモードが ${file.modeChange.from} から ${file.modeChange.to} に変わりました。`,
    );
  }
  if (notes.length === 0) notes.push('パッチにはこのファイルの内容の変更が含まれていません。');
  return notes;
}
