/** Raised for every illegal job state, transition or cancellation request. */
export class ComparisonJobTransitionError extends Error {
  override readonly name = 'ComparisonJobTransitionError';
  constructor(
    readonly fromPhase: string,
    readonly toPhase: string,
    readonly violation: string,
  ) {
    super(`comparison job cannot transition from ${fromPhase} to ${toPhase}: ${violation}`);
  }
}

export class ComparisonJobRetryError extends Error {
  override readonly name = 'ComparisonJobRetryError';
  constructor(
    readonly jobId: string,
    readonly violation: string,
  ) {
    super(`comparison job ${jobId} cannot be retried: ${violation}`);
  }
}

/** An observation older than what the session already holds; the caller keeps its session. */
export class StaleRuntimeComparisonObservationError extends Error {
  override readonly name = 'StaleRuntimeComparisonObservationError';
  constructor(
    readonly observedAt: string,
    readonly previousAt: string,
  ) {
    super(`runtime observation ${observedAt} is older than ${previousAt}`);
  }
}

/** A status for a job other than the session's active one. */
export class StaleRuntimeComparisonJobError extends Error {
  override readonly name = 'StaleRuntimeComparisonJobError';
  constructor(
    readonly statusJobId: string,
    readonly activeJobId: string,
  ) {
    super(`runtime job ${statusJobId} does not match active job ${activeJobId}`);
  }
}
