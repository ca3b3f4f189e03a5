// The one base of the failures an engine names itself. The worker's error
// record and the failure display take the code, category and retry flag from
// it, so a failure is recognised by its class, not by the fields it happens
// to carry.

import type { ErrorCategory } from './enums';

export abstract class EngineError extends Error {
  abstract readonly code: string;
  abstract readonly category: ErrorCategory;
  abstract readonly retryable: boolean;
}

/**
 * An input past one of an engine's bounds: which bound, how far the input went and the most
 * allowed. Never worth a retry: the same input meets the same bound.
 */
export abstract class ResourceLimitError<Limit extends string = string> extends EngineError {
  readonly category = 'resourceLimit';
  readonly retryable = false;

  /** `what`: the engine part whose bound it is, for the message ("text matcher"). */
  constructor(
    what: string,
    readonly limit: Limit,
    readonly actual: number,
    readonly maximum: number,
  ) {
    super(`${what} ${limit} limit exceeded: ${actual} > ${maximum}`);
  }
}

export interface EngineFailure {
  readonly code: string;
  readonly category: ErrorCategory;
  readonly retryable: boolean;
}

/** The engine's own code, category and retry flag, when the failure is an engine's. */
export function engineFailureOf(error: unknown): EngineFailure | undefined {
  if (!(error instanceof EngineError)) return undefined;
  return { code: error.code, category: error.category, retryable: error.retryable };
}
