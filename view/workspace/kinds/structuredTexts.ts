// The texts a tab's text diff compares: as they stand, or, with the option
// "JSON / YAML のキー順を無視" on and the comparison started, each JSON or
// YAML side in its canonical form.

import {
  normalizeStructuredPair,
  structuredFormatOf,
  type StructuredPair,
} from '../../text/structured/normalizeStructured';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { isViewTextPair } from '../model/pairFacts';

/** Either side is named as JSON or YAML. */
export const hasStructuredSide = (w: ComparisonWorkspace) =>
  structuredFormatOf(w.leftFile.filename) !== null ||
  structuredFormatOf(w.rightFile.filename) !== null;

export function structuredPairOf(w: ComparisonWorkspace): StructuredPair | null {
  if (!w.structuredDiff || w.inputStage !== 'results' || w.mainTab !== 'diff') return null;
  if (!isViewTextPair(w)) return null;
  return normalizeStructuredPair(
    w.leftFile.content,
    w.leftFile.filename,
    w.rightFile.content,
    w.rightFile.filename,
  );
}

export function comparedTexts(w: ComparisonWorkspace): { left: string; right: string } {
  const pair = structuredPairOf(w);
  if (pair === null) return { left: w.leftFile.content, right: w.rightFile.content };
  return { left: pair.left.text, right: pair.right.text };
}
