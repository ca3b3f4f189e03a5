// Failures of the text precision engine. Each carries the code, category and
// retry flag that the worker's error record and the failure display use.

import { EngineError, ResourceLimitError } from '../../contract/engineError';

export type MatcherLimit =
  | 'wordTokenComparisons'
  | 'wordLeftLexicalTokens'
  | 'wordRightLexicalTokens'
  | 'editDistance'
  | 'changes'
  | 'characterAlignmentCells'
  | 'characterAlignmentTotalCells'
  | 'smartLeftInputCodeUnits'
  | 'smartRightInputCodeUnits'
  | 'smartLeftLines'
  | 'smartRightLines'
  | 'smartLineEditDistance'
  | 'smartLineComparisons'
  | 'smartLineAlignmentCells'
  | 'smartLineAlignmentTotalCells'
  | 'smartSimilarityTokens'
  | 'smartSimilaritySignatureKeys'
  | 'smartSimilarityComparisons'
  | 'smartSimilarityPreparationWork'
  | 'smartLineOperations';

export class TextMatcherResourceLimitError extends ResourceLimitError<MatcherLimit> {
  readonly code = 'TEXT_MATCHER_RESOURCE_LIMIT';

  constructor(limit: MatcherLimit, actual: number, maximum: number) {
    super('text matcher', limit, actual, maximum);
    this.name = 'TextMatcherResourceLimitError';
  }
}

export type TokenizationLimit = 'inputCodeUnits' | 'lexicalTokens' | 'graphemeTokens';

export class TextTokenizationLimitError extends ResourceLimitError<TokenizationLimit> {
  readonly code = 'TEXT_TOKENIZATION_LIMIT_EXCEEDED';

  constructor(limit: TokenizationLimit, actual: number, maximum: number) {
    super('text tokenization', limit, actual, maximum);
    this.name = 'TextTokenizationLimitError';
  }
}

export class TextPrecisionStrategyUnavailableError extends EngineError {
  readonly code = 'TEXT_PRECISION_UNAVAILABLE';
  readonly category = 'unsupported';
  readonly retryable = false;

  constructor(readonly precision: string) {
    super(`text precision strategy is not registered: ${precision}`);
    this.name = 'TextPrecisionStrategyUnavailableError';
  }
}

export class InvalidTextPrecisionStrategyResultError extends EngineError {
  readonly code = 'TEXT_PRECISION_RESULT_INVALID';
  readonly category = 'engine';
  readonly retryable = false;

  constructor(
    readonly strategy: string,
    /** What was wrong, for logs and tests; the message stays fixed. */
    readonly reasons: readonly string[],
  ) {
    super(`text precision strategy returned an invalid result: ${strategy}`);
    this.name = 'InvalidTextPrecisionStrategyResultError';
  }
}

/** A request that cannot be copied as plain data. */
export class PlainDataCopyError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'PlainDataCopyError';
  }
}
