import { useId, useState } from 'react';
import {
  RETRY_ANNOUNCEMENT,
  describeWorkerFailure,
  type RetryView,
} from '../contract/failureDisplay';
import type { JobError } from '../contract/job';

export interface WorkerFailureDisplayProps {
  readonly error: JobError;
  readonly retry: RetryView;
  readonly onRetry: () => void;
  /** The heading, where the comparison names its own failure. */
  readonly title?: string;
  /**
   * The window's live region already says this failure (a tab's job failure is said there once);
   * the display then is no alert of its own, so the failure is not heard twice.
   */
  readonly announced?: boolean;
}

/** The one form in which a failed worker comparison is shown. */
export function WorkerFailureDisplay({
  error,
  retry,
  onRetry,
  title,
  announced = false,
}: WorkerFailureDisplayProps) {
  const model = describeWorkerFailure(error, retry);
  const titleId = useId();
  // Tied to the error shown, so a later failure does not keep announcing the earlier retry.
  const [announcedFor, setAnnouncedFor] = useState<JobError | null>(null);
  const handleRetry = (): void => {
    setAnnouncedFor(error);
    onRetry();
  };
  return (
    <section
      className="worker-failure"
      role={announced ? undefined : 'alert'}
      aria-labelledby={titleId}
    >
      <h2 className="worker-failure__title" id={titleId}>
        {title ?? model.title}
      </h2>
      <p className="worker-failure__message">{model.message}</p>
      <p className="worker-failure__meta">
        <span>{model.stageLine}</span>
        <span className="worker-failure__separator" aria-hidden="true">
          {' · '}
        </span>
        <span>{model.retryStateLabel}</span>
        <span className="worker-failure__separator" aria-hidden="true">
          {' · '}
        </span>
        <code>{model.code}</code>
      </p>
      <p className="worker-failure__attempt">{model.attemptLine}</p>
      <button
        type="button"
        className="worker-failure__retry"
        disabled={!model.retryEnabled}
        onClick={handleRetry}
      >
        {model.retryButtonLabel}
      </button>
      <span className="worker-failure__announcement" role="status" aria-live="polite">
        {announcedFor === error ? RETRY_ANNOUNCEMENT : ''}
      </span>
    </section>
  );
}
