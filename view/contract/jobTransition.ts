import { canonicalJson } from './canonicalJson';
import { isTerminalPhase, pipelineStageIndex, type JobPhase } from './enums';
import type { ComparisonJob, JobState } from './job';
import { ComparisonJobTransitionError } from './jobErrors';
import { consistencyViolation, phaseOf, readJobStructure, recordRuleViolation } from './jobState';
import { isBefore, sameInstant } from './timestamp';

function phaseMoveAllowed(from: JobPhase, to: JobPhase): boolean {
  if (from === 'queued') return true;
  if (from === 'running') return to !== 'queued';
  return from === to;
}

function activeViolation(previous: ComparisonJob, next: ComparisonJob): string | null {
  if (!sameInstant(previous.queuedAt, next.queuedAt)) return 'queuedAt is immutable';
  for (const field of ['attempt', 'maxAttempts', 'retryOfJobId'] as const) {
    if (previous.retry[field] !== next.retry[field])
      return `retry.${field} is immutable within one job`;
  }
  if (previous.startedAt !== null) {
    if (!sameInstant(previous.startedAt, next.startedAt)) return 'startedAt is immutable once set';
  } else if (next.startedAt !== null && next.phase !== 'running' && next.phase !== 'completed') {
    return 'only started work may set startedAt';
  }
  if (isBefore(next.progress.updatedAt, previous.progress.updatedAt)) {
    return 'progress.updatedAt moved backwards';
  }
  if (isTerminalPhase(next.phase)) {
    if (!sameInstant(next.finishedAt, next.progress.updatedAt)) {
      return 'terminal progress and finishedAt must agree';
    }
  } else if (next.finishedAt !== null) {
    return 'active job cannot have finishedAt';
  }
  return null;
}

function progressViolation(previous: ComparisonJob, next: ComparisonJob): string | null {
  const before = previous.progress;
  const after = next.progress;
  if (after.percent < before.percent) return 'progress percent moved backwards';
  if (next.phase === 'queued' && (after.percent !== 0 || after.pipelineStage !== null)) {
    return 'queued progress must remain at preflight';
  }
  if (next.phase === 'running' && after.percent >= 100) {
    return 'running progress must remain below 100 percent';
  }
  if (before.pipelineStage !== null) {
    if (after.pipelineStage === null) return 'pipeline stage cannot be discarded';
    if (pipelineStageIndex(after.pipelineStage) < pipelineStageIndex(before.pipelineStage)) {
      return 'pipeline stage moved backwards';
    }
  }
  if (
    before.completedUnits !== null &&
    (after.completedUnits === null || after.completedUnits < before.completedUnits)
  ) {
    return 'completed units moved backwards';
  }
  if (before.totalUnits !== null && after.totalUnits !== before.totalUnits) {
    return 'known total units are immutable';
  }
  return null;
}

function cancellationViolation(previous: ComparisonJob, next: ComparisonJob): string | null {
  const before = previous.cancellation;
  const after = next.cancellation;
  if (before.requestedAt !== null) {
    if (!sameInstant(before.requestedAt, after.requestedAt) || before.reason !== after.reason) {
      return 'cancellation request is immutable';
    }
  }
  if (after.requestedAt !== null) {
    if (after.reason === null || after.canCancel) {
      return 'requested cancellation cannot remain cancellable';
    }
    if (before.requestedAt === null) {
      if (isBefore(after.requestedAt, previous.progress.updatedAt)) {
        return 'cancellation request predates current progress';
      }
      if (isBefore(next.progress.updatedAt, after.requestedAt)) {
        return 'cancellation request follows candidate progress';
      }
    }
  }
  if (next.phase === 'cancelled') {
    if (after.requestedAt === null || after.acknowledgedAt === null || after.reason === null) {
      return 'cancelled job requires request and acknowledgement';
    }
    if (isBefore(after.acknowledgedAt, after.requestedAt)) {
      return 'cancellation acknowledgement predates request';
    }
    if (!sameInstant(after.acknowledgedAt, next.finishedAt)) {
      return 'cancellation acknowledgement must finish the job';
    }
  } else if (after.acknowledgedAt !== null) {
    return 'only cancelled job may acknowledge cancellation';
  }
  // A requested cancellation does not stop a completion or failure: the request stays open.
  return null;
}

function transitionViolation(previous: JobState, candidate: JobState): string | null {
  const before = previous.job;
  const after = candidate.job;
  if (before.jobId !== after.jobId) return 'jobId is immutable';
  if (!phaseMoveAllowed(before.phase, after.phase)) return 'phase transition is not allowed';
  if (isTerminalPhase(before.phase)) {
    if (canonicalJson(before) !== canonicalJson(after)) return 'terminal job state is immutable';
    if (previous.backendSessionId !== candidate.backendSessionId) {
      return 'terminal backend session is immutable';
    }
    return null;
  }
  return (
    activeViolation(before, after) ??
    progressViolation(before, after) ??
    cancellationViolation(before, after)
  );
}

/**
 * Checks that `candidate` may follow `previous` and returns the candidate as parsed. Every
 * violation raises `ComparisonJobTransitionError`; the previous state is never touched.
 */
export function transitionJob(previous: JobState, candidate: JobState): JobState {
  const from = phaseOf(previous);
  const to = phaseOf(candidate);
  const before = readJobStructure(previous, from, to);
  const after = readJobStructure(candidate, from, to);
  const violation =
    consistencyViolation(before) ??
    consistencyViolation(after) ??
    transitionViolation(before, after) ??
    recordRuleViolation(before) ??
    recordRuleViolation(after);
  if (violation !== null) throw new ComparisonJobTransitionError(from, to, violation);
  return after;
}
