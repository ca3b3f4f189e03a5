// Facts about a tab's pair that the kinds' conditions are written in.

import type { ComparisonWorkspace, InputFile } from './comparisonWorkspace';
import type { ComparisonKindOfSide } from './fileKinds';
import { isNativeSide, sideKind } from './inputFacts';
import { isPatchPair } from './patchInput';

export const both = (w: ComparisonWorkspace, test: (f: InputFile) => boolean) =>
  test(w.leftFile) && test(w.rightFile);

export const nativeCount = (w: ComparisonWorkspace) =>
  Number(isNativeSide(w.leftFile)) + Number(isNativeSide(w.rightFile));

export const bothOfKind = (kind: ComparisonKindOfSide) => (w: ComparisonWorkspace) =>
  both(w, (f) => sideKind(f) === kind);

export const isPatch = (w: ComparisonWorkspace) => isPatchPair(w.leftFile, w.rightFile);

/** Two texts the view layer holds itself: what the text diff and the merge compare. */
export const isViewTextPair = (w: ComparisonWorkspace) =>
  both(w, (f) => sideKind(f) === 'text' && !isNativeSide(f)) && !isPatch(w);
