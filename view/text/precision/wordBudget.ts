import { TextMatcherResourceLimitError } from './precisionErrors';

// The word strategy's budget for one run. The smart strategy runs the word
// strategy once per line operation, all on one shared budget.

export const WORD_MAX_COMPARISONS = 2000000;
export const WORD_MAX_TOKENS = 1100000;
export const WORD_MAX_CHANGES = 50000;
export const WORD_MAX_EDIT_LENGTH = 4096;

export class WordBudget {
  private comparisons = 0;
  private changes = 0;

  compare(count: number): void {
    this.comparisons += count;
    if (this.comparisons > WORD_MAX_COMPARISONS) {
      throw new TextMatcherResourceLimitError(
        'wordTokenComparisons',
        this.comparisons,
        WORD_MAX_COMPARISONS,
      );
    }
  }

  change(): void {
    this.changes++;
    if (this.changes > WORD_MAX_CHANGES) {
      throw new TextMatcherResourceLimitError('changes', this.changes, WORD_MAX_CHANGES);
    }
  }
}
