// Facts and steps about a side's text being edited in the diff: whether it
// holds edits not yet saved, and the text replaced with or without the file
// link moving along. Plain functions over the tab's record.

import {
  sideFile,
  type ComparisonWorkspace,
  type InputFile,
  type Side,
} from './comparisonWorkspace';

/** The side's text differs from what its file held when read or last saved. */
export function isUnsaved(file: InputFile): boolean {
  if (file.savedFile) return file.content !== file.savedFile.savedText;
  return file.unsavedRestored === true;
}

/** Sides of the tab with unsaved edits, left first. */
export function unsavedSides(workspace: ComparisonWorkspace): Side[] {
  const sides: Side[] = [];
  if (isUnsaved(workspace.leftFile)) sides.push('left');
  if (isUnsaved(workspace.rightFile)) sides.push('right');
  return sides;
}

export function withSideFile(
  workspace: ComparisonWorkspace,
  side: Side,
  file: InputFile,
): ComparisonWorkspace {
  if (sideFile(workspace, side) === file) return workspace;
  return side === 'left' ? { ...workspace, leftFile: file } : { ...workspace, rightFile: file };
}

/** The side's text replaced by an edit in the diff; the file link stays. */
export function withEditedText(
  workspace: ComparisonWorkspace,
  side: Side,
  text: string,
): ComparisonWorkspace {
  const file = sideFile(workspace, side);
  if (file.content === text) return workspace;
  return withSideFile(workspace, side, { ...file, content: text, edited: true });
}

/** The side's text is now what its file holds (saved, or read again). */
export function withSavedText(
  workspace: ComparisonWorkspace,
  side: Side,
  fileId: string,
  text: string,
  filename?: string,
): ComparisonWorkspace {
  const file = sideFile(workspace, side);
  const next: InputFile = {
    ...file,
    content: text,
    filename: filename ?? file.filename,
    savedFile: { fileId, savedText: text },
  };
  delete (next as { unsavedRestored?: boolean }).unsavedRestored;
  return withSideFile(workspace, side, next);
}

/** A side that can be saved where it came from (else only under a new name). */
export function canSaveInPlace(file: InputFile): boolean {
  return file.savedFile !== undefined;
}
