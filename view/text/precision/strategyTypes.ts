import type { JsonObject } from '../../contract';

// What a precision strategy returns: changes on the projected texts, with
// UTF-16 ranges (end exclusive), before they are mapped back and become
// `Change` records.

export type TextPrecision = 'smart' | 'word' | 'character';
export type TextChangeKind = 'added' | 'removed' | 'modified';

export interface TextRange {
  readonly kind: 'textRange';
  readonly startOffset: number;
  readonly endOffset: number;
}

export interface TextChangeDraft {
  readonly kind: TextChangeKind;
  readonly locations: { readonly left: readonly TextRange[]; readonly right: readonly TextRange[] };
  readonly summary: string;
  readonly beforeSummary: string | null;
  readonly afterSummary: string | null;
  readonly confidence: number | null;
  /** Holds `matcher` (and, from the smart strategy, `extensions.smart`). */
  readonly details: JsonObject;
  readonly extensions: JsonObject;
}

export interface TextPrecisionStrategy {
  readonly id: TextPrecision;
  readonly componentVersion: string;
  readonly compare: (left: string, right: string) => readonly TextChangeDraft[];
}

export const CONTRACT_VERSION = 1;
export const TEXT_RANGE_UNIT = 'utf16-code-unit';
export const TEXT_RANGE_END = 'exclusive';

export function textRange(startOffset: number, endOffset: number): TextRange {
  return { kind: 'textRange', startOffset, endOffset };
}
