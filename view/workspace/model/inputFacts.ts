// Facts about one input of a tab: the kind of comparison it can take part
// in, whether the native core reads it, and whether the user can type in it.

import type { InputFile, Side } from './comparisonWorkspace';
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

/** The names a typed side carries until it has one of its own. */
export const TYPED_NAMES: Readonly<Record<Side, string>> = {
  left: '変更前.txt',
  right: '変更後.txt',
};
