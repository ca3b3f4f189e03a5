// Failures of the text projection. They stop a profile run before any
// comparison; the codes travel to the worker's error record.

import { EngineError, ResourceLimitError } from '../../contract/engineError';

export type ProjectionLimit =
  | 'inputCodeUnits'
  | 'projectedCodeUnits'
  | 'normalizationReplacements'
  | 'patternMatches'
  | 'segments';

export class TextProjectionLimitError extends ResourceLimitError<ProjectionLimit> {
  readonly code = 'TEXT_PROJECTION_LIMIT';

  constructor(limit: ProjectionLimit, actual: number, maximum: number) {
    super('text projection', limit, actual, maximum);
    this.name = 'TextProjectionLimitError';
  }
}

export class TextNormalizationRuleError extends EngineError {
  readonly code = 'TEXT_NORMALIZATION_RULE_INVALID';
  readonly category = 'input';
  readonly retryable = false;

  constructor(
    readonly ruleId: string,
    readonly reason: string,
  ) {
    super(`normalization rule ${ruleId} cannot be applied: ${reason}`);
    this.name = 'TextNormalizationRuleError';
  }
}

export class TextIgnorePatternError extends EngineError {
  readonly code = 'TEXT_IGNORE_PATTERN_INVALID';
  readonly category = 'input';
  readonly retryable = false;

  constructor(readonly patternId: string) {
    super(`ignore pattern cannot be compiled: ${patternId}`);
    this.name = 'TextIgnorePatternError';
  }
}
