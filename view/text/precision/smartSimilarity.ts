import { lexicalTokens, type LexicalKind } from './lexicalTokens';
import { TextMatcherResourceLimitError } from './precisionErrors';

// Line similarity for the smart strategy: each line's signature counts its
// lexical tokens by kind and text, weighted 3 for words and CJK runs, 1 for
// other symbols and 0 for whitespace and breaks. Similarity is in thousandths.

export const MAX_SIGNATURE_TOKENS = 100000;
export const MAX_SIGNATURE_KEYS = 100000;
// Signature entries looked at while comparing lines, over one run.
export const MAX_SIMILARITY_COMPARISONS = 20000000;
// Code units read to build signatures, over one run (both inputs in full).
export const MAX_SIMILARITY_PREPARATION = 16777216;

const WEIGHT: Record<LexicalKind, number> = {
  word: 3,
  cjk: 3,
  other: 1,
  horizontalWhitespace: 0,
  lineBreak: 0,
};

export interface Signature {
  readonly counts: ReadonlyMap<string, { readonly count: number; readonly weight: number }>;
  readonly weight: number;
}

/** Builds and compares signatures within one run's limits. */
export class SimilarityScorer {
  private tokens = 0;
  private comparisons = 0;
  private preparation = 0;
  private readonly keys = new Set<string>();

  signature(text: string): Signature {
    this.preparation += text.length;
    if (this.preparation > MAX_SIMILARITY_PREPARATION) {
      throw new TextMatcherResourceLimitError(
        'smartSimilarityPreparationWork',
        this.preparation,
        MAX_SIMILARITY_PREPARATION,
      );
    }
    const counts = new Map<string, { count: number; weight: number }>();
    let weight = 0;
    for (const token of lexicalTokens(text)) {
      this.tokens++;
      if (this.tokens > MAX_SIGNATURE_TOKENS) {
        throw new TextMatcherResourceLimitError(
          'smartSimilarityTokens',
          this.tokens,
          MAX_SIGNATURE_TOKENS,
        );
      }
      const key = `${token.kind}\u0000${token.text}`;
      if (!this.keys.has(key)) {
        this.keys.add(key);
        if (this.keys.size > MAX_SIGNATURE_KEYS) {
          throw new TextMatcherResourceLimitError(
            'smartSimilaritySignatureKeys',
            this.keys.size,
            MAX_SIGNATURE_KEYS,
          );
        }
      }
      const entry = counts.get(key);
      const tokenWeight = WEIGHT[token.kind];
      if (entry === undefined) counts.set(key, { count: 1, weight: tokenWeight });
      else entry.count++;
      weight += tokenWeight;
    }
    return { counts, weight };
  }

  similarity(a: Signature, b: Signature): number {
    if (a.weight === 0 && b.weight === 0) return 1000;
    if (a.weight === 0 || b.weight === 0) return 0;
    const [small, large] = a.counts.size <= b.counts.size ? [a, b] : [b, a];
    this.comparisons += small.counts.size;
    if (this.comparisons > MAX_SIMILARITY_COMPARISONS) {
      throw new TextMatcherResourceLimitError(
        'smartSimilarityComparisons',
        this.comparisons,
        MAX_SIMILARITY_COMPARISONS,
      );
    }
    let shared = 0;
    for (const [key, entry] of small.counts) {
      const other = large.counts.get(key);
      if (other !== undefined) shared += Math.min(entry.count, other.count) * entry.weight;
    }
    return Math.floor((2 * shared * 1000) / (a.weight + b.weight));
  }
}

export function lengthPenalty(a: string, b: string): number {
  const longer = Math.max(a.length, b.length);
  return longer === 0 ? 0 : Math.floor((Math.abs(a.length - b.length) * 1000) / longer);
}
