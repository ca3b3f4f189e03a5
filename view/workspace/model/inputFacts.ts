// Facts about one input of a tab: the kind of comparison it can take part
// in, whether the native core reads it, and whether the user can type in it.

import type { InputFile } from './comparisonWorkspace';
import { comparisonKindOf, isEditableTextName, type ComparisonKindOfSide } from './fileKinds';

export function sideKind(file: InputFile): ComparisonKindOfSide {
  return comparisonKindOf(file.filename);
}

export function isNativeSide(file: InputFile): boolean {
  return file.nativeSource !== undefined;
}

/** Texts the user can type into; others are shown as a file card. */
export function isEditableText(file: InputFile): boolean {
  return !isNativeSide(file) && isEditableTextName(file.filename);
}
