// A pasted or loaded unified diff is shown as a patch rather than compared
// (the detector is the text layer's, `patchDetection.ts`).

import { looksLikePatch, patchSideOf } from '../../text/patch/patchDetection';
import { hasInput, type InputFile } from './comparisonWorkspace';

export const isPatchInput = (file: InputFile): boolean => looksLikePatch(file);

/** One side holds a patch and the other nothing at all (no name, text or native source). */
export function isPatchPair(left: InputFile, right: InputFile): boolean {
  return patchSideOf(left, right, (side) => !hasInput(side)) !== null;
}
