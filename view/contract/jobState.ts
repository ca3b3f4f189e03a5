import { isTerminalPhase } from './enums';
import { checkRecord, formatPath } from './issues';
import { checkJobState, jobStateStructure, type JobState } from './job';
import { ComparisonJobTransitionError } from './jobErrors';
import { isBefore, sameInstant } from './timestamp';

/** The phase a possibly malformed state claims, for error messages. */
export function phaseOf(state: unknown): string {
  if (typeof state === 'object' && state !== null && 'job' in state) {
    const job: unknown = state.job;
    if (
      typeof job === 'object' &&
      job !== null &&
      'phase' in job &&
      typeof job.phase === 'string'
    ) {
      return job.phase;
    }
  }
  return 'unknown';
}

/** Reads a job state's structure, or raises the transition error for a malformed one. */
export function readJobStructure(state: unknown, fromPhase: string, toPhase: string): JobState {
  const checked = checkRecord(jobStateStructure, () => {}, state);
  if (checked.ok) return checked.value;
  const first = checked.issues[0];
  const where =
    first === undefined ? '' : ` at ${formatPath(first.segments) || '(record)'}: ${first.message}`;
  throw new ComparisonJobTransitionError(fromPhase, toPhase, `job state is malformed${where}`);
}

/** The first broken record rule of a structurally valid state, as a violation text. */
export function recordRuleViolation(state: JobState): string | null {
  const checked = checkRecord(jobStateStructure, checkJobState, state);
  if (checked.ok) return null;
  const first = checked.issues[0];
  if (first === undefined) return null;
  return `job record is invalid at ${formatPath(first.segments) || '(record)'}: ${first.message}`;
}

/**
 * The error, retry, progress-time, cancellation and backend-session invariants of one state,
 * checked in this order; the first broken one is returned.
 */
export function consistencyViolation(state: JobState): string | null {
  const { job, backendSessionId } = state;
  const { progress, cancellation, retry, error } = job;
  const terminal = isTerminalPhase(job.phase);

  if (error !== null) {
    if (!sameInstant(error.occurredAt, job.finishedAt))
      return 'error occurrence must agree with finishedAt';
    if (error.pipelineStage !== progress.pipelineStage) {
      return 'error and progress pipeline stages must agree';
    }
  }
  if (retry.attempt === 1 && retry.retryOfJobId !== null)
    return 'first attempt cannot reference another job';
  if (retry.attempt > 1 && (retry.retryOfJobId === null || retry.retryOfJobId === job.jobId)) {
    return 'later attempt requires a distinct predecessor job';
  }
  const retryAllowed =
    job.phase === 'failed' && error?.retryable === true && retry.attempt < retry.maxAttempts;
  if (retry.canRetry !== retryAllowed) return 'retry availability does not match failure policy';
  const failedAt = error?.occurredAt ?? job.finishedAt;
  if (retry.scheduledAt !== null && failedAt !== null && isBefore(retry.scheduledAt, failedAt)) {
    return 'retry schedule predates the failure';
  }

  if (isBefore(progress.updatedAt, job.queuedAt)) return 'progress.updatedAt predates queuedAt';
  if (job.startedAt !== null && isBefore(progress.updatedAt, job.startedAt)) {
    return 'progress.updatedAt predates startedAt';
  }
  if (terminal && !sameInstant(job.finishedAt, progress.updatedAt)) {
    return 'terminal progress and finishedAt must agree';
  }
  const { requestedAt, acknowledgedAt } = cancellation;
  if (requestedAt !== null) {
    if (cancellation.reason === null || cancellation.canCancel) {
      return 'cancellation request metadata is inconsistent';
    }
    if (isBefore(requestedAt, job.queuedAt)) return 'cancellation request predates queuedAt';
    if (isBefore(progress.updatedAt, requestedAt))
      return 'cancellation request follows current progress';
    if (acknowledgedAt !== null && isBefore(acknowledgedAt, requestedAt)) {
      return 'cancellation acknowledgement predates request';
    }
  }
  if (
    job.phase === 'cancelled' &&
    acknowledgedAt !== null &&
    !sameInstant(acknowledgedAt, job.finishedAt)
  ) {
    return 'cancellation acknowledgement must agree with finishedAt';
  }
  if (job.phase === 'completed' && backendSessionId === null)
    return 'completed job requires a backend session';
  if (job.phase !== 'completed' && backendSessionId !== null) {
    return 'backend session belongs only to a completed job';
  }
  return null;
}

/**
 * Checks one job state: its structure, its invariants, then its record rules. Returns the
 * parsed state or raises `ComparisonJobTransitionError` (from and to are the state's phase).
 */
export function validateJobState(state: JobState): JobState {
  const phase = phaseOf(state);
  const parsed = readJobStructure(state, phase, phase);
  const violation = consistencyViolation(parsed) ?? recordRuleViolation(parsed);
  if (violation !== null) throw new ComparisonJobTransitionError(phase, phase, violation);
  return parsed;
}
