// Every kind of comparison, in the order the workspace tries them: the first
// entry of the tab's mode whose condition holds decides the view and the
// engine. Adding a kind is one entry here, its view and its engine.

import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import type { ComparisonKindEntry } from './comparisonKind';
import { folderKind } from './folderKind';
import { gitKind } from './gitKind';
import { imageKind } from './imageKind';
import { markdownKind } from './markdownKind';
import { mediaKind } from './mediaKind';
import { mergeKind } from './mergeKind';
import { nativeTextKind } from './nativeTextKind';
import {
  kindMismatch,
  mergeOfNative,
  mergeOfNonText,
  oneNativeSide,
  oneSideNamed,
} from './pairMessages';
import { patchKind } from './patchKind';
import { pdfKind } from './pdfKind';
import { spreadsheetKind } from './spreadsheetKind';
import { structuredKind } from './structuredKind';
import { textKind } from './textKind';

export const COMPARISON_KINDS: readonly ComparisonKindEntry[] = [
  // mode "diff"
  patchKind,
  oneNativeSide,
  nativeTextKind,
  imageKind,
  spreadsheetKind,
  mediaKind,
  oneSideNamed,
  kindMismatch,
  // Views over the text diff of the pair, then the text diff itself.
  markdownKind,
  structuredKind,
  pdfKind,
  textKind,
  // mode "merge"
  mergeOfNative,
  mergeOfNonText,
  mergeKind,
  // modes "folder" and "git"
  folderKind,
  gitKind,
];

export function kindOf(workspace: ComparisonWorkspace): ComparisonKindEntry {
  const entry = COMPARISON_KINDS.find(
    (k) => k.modes.includes(workspace.mainTab) && k.applies(workspace),
  );
  if (entry === undefined) throw new Error(`no comparison kind for mode ${workspace.mainTab}`);
  return entry;
}
