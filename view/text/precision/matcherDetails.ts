import type { JsonObject } from '../../contract';
import { LEXICAL_POLICY, UNICODE_SEGMENTATION } from './lexicalTokens';
import { CONTRACT_VERSION, TEXT_RANGE_END, TEXT_RANGE_UNIT } from './strategyTypes';

// Fixed labels of the matchers. They enter every change and, through the
// component versions, the result hash: changing one changes every hash.

export const WORD_STRATEGY_LABEL = 'word-v1';
export const WORD_ALIGNMENT_LABEL = 'positional-symbol+bidirectional-myers-v1';
export const CHARACTER_STRATEGY_LABEL = 'character-v1';
export const CHARACTER_ALIGNMENT_LABEL = 'word-v1-coarse+grapheme-levenshtein-v1';
export const SMART_LINE_ALIGNMENT_LABEL = 'line-myers+similarity-v1';

export const WORD_COMPONENT_VERSION = `${WORD_STRATEGY_LABEL}-${WORD_ALIGNMENT_LABEL}`;
export const CHARACTER_COMPONENT_VERSION = `${CHARACTER_STRATEGY_LABEL}-${CHARACTER_ALIGNMENT_LABEL}`;
export const SMART_COMPONENT_VERSION = `smart-v1-${SMART_LINE_ALIGNMENT_LABEL}-${WORD_STRATEGY_LABEL}`;

export function matcherDetails(strategy: 'word' | 'character', extensions: JsonObject = {}) {
  return {
    matcher: {
      strategy,
      contractVersion: CONTRACT_VERSION,
      textRangeUnit: TEXT_RANGE_UNIT,
      textRangeEnd: TEXT_RANGE_END,
      extensions: {
        lexicalPolicy: LEXICAL_POLICY,
        unicodeSegmentation: UNICODE_SEGMENTATION,
        alignment: strategy === 'word' ? WORD_ALIGNMENT_LABEL : CHARACTER_ALIGNMENT_LABEL,
      },
    },
    extensions,
  } satisfies JsonObject;
}
