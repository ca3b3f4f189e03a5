import type { CancellationReason } from './enums';
import { cancellationReasonSchema, isTerminalPhase } from './enums';
import { queuedJob, type JobState } from './job';
import { ComparisonJobRetryError, ComparisonJobTransitionError } from './jobErrors';
import { phaseOf, readJobStructure, validateJobState } from './jobState';
import { transitionJob } from './jobTransition';
import { identifierSchema } from './primitives';
import { isBefore, isTimestamp } from './timestamp';

function retryViolation(state: JobState, newJobId: string, queuedAt: string): string | null {
  const { job } = state;
  if (job.phase !== 'failed' || job.error === null) return 'only failed jobs may be retried';
  if (!job.error.retryable) return 'failure is not retryable';
  if (job.retry.attempt >= job.retry.maxAttempts) return 'retry attempt limit reached';
  if (!job.retry.canRetry) return 'retry availability does not match failure policy';
  if (!identifierSchema.safeParse(newJobId).success) return 'retry jobId must be an identifier';
  if (newJobId === job.jobId) return 'retry jobId must differ from its predecessor';
  if (!isTimestamp(queuedAt)) return 'retry queuedAt must be a timestamp';
  if (isBefore(queuedAt, job.progress.updatedAt)) return 'retry queuedAt predates the failure';
  if (job.retry.scheduledAt !== null && isBefore(queuedAt, job.retry.scheduledAt)) {
    return 'retry queuedAt predates its schedule';
  }
  return null;
}

/**
 * Starts the next attempt of a failed job: a fresh `queued` job with a new id that refers back to
 * the failed one. Refusals raise `ComparisonJobRetryError`.
 */
export function retryJob(previous: JobState, newJobId: string, queuedAt: string): JobState {
  const phase = phaseOf(previous);
  const state = readJobStructure(previous, phase, 'queued');
  const violation = retryViolation(state, newJobId, queuedAt);
  if (violation !== null) throw new ComparisonJobRetryError(state.job.jobId, violation);
  const { job } = validateJobState(state);
  return validateJobState({
    job: queuedJob(newJobId, queuedAt, {
      attempt: job.retry.attempt + 1,
      maxAttempts: job.retry.maxAttempts,
      retryOfJobId: job.jobId,
    }),
    backendSessionId: null,
  });
}

/**
 * Records a cancellation request. The phase does not change: the job becomes non-cancellable and
 * waits for the engine to acknowledge. Asking again with the same reason returns `state` itself.
 */
export function requestCancellation(
  state: JobState,
  requestedAt: string,
  reason: CancellationReason = 'user',
): JobState {
  const current = validateJobState(state);
  const { job } = current;
  const fail = (violation: string): never => {
    throw new ComparisonJobTransitionError(job.phase, job.phase, violation);
  };
  if (isTerminalPhase(job.phase)) fail('terminal job cannot be cancelled');
  if (!cancellationReasonSchema.safeParse(reason).success) fail('cancellation reason is not known');
  if (job.cancellation.requestedAt !== null) {
    if (job.cancellation.reason === reason) return state;
    fail('cancellation reason is immutable after request');
  }
  if (!job.cancellation.canCancel) fail('job is not cancellable');
  if (!isTimestamp(requestedAt)) fail('cancellation time must be a timestamp');
  if (isBefore(requestedAt, job.progress.updatedAt)) {
    fail('cancellation request predates current progress');
  }
  return transitionJob(current, {
    job: {
      ...job,
      progress: { ...job.progress, updatedAt: requestedAt },
      cancellation: { canCancel: false, requestedAt, acknowledgedAt: null, reason },
    },
    backendSessionId: current.backendSessionId,
  });
}
