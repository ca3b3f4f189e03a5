// Engine owners for tests: jobs that would go to a worker run in the same
// thread, one microtask later, as a worker's answer would arrive.

import type { WorkerJobHandle, WorkerJobOptions } from '../../contract/dispatchWorkerJob';
import { TabJobOwners } from '../../contract/tabJobOwner';
import { textDiffJob, type TextDiffPayload } from '../../text/worker/textDiffJob';

let jobs = 0;

const INLINE_CONTEXT = {
  jobId: 'inline',
  requestId: 0,
  reportProgress: () => undefined,
  isCancellationRequested: () => false,
};

/** The in-thread form of each worker kind the tests run. */
export type InlineRunners = Readonly<Record<string, (payload: unknown) => unknown>>;

const DEFAULT_RUNNERS: InlineRunners = {
  // The worker's own job, so that its answer comes in the form a worker sends.
  'text-diff': (payload) => textDiffJob.run(payload as TextDiffPayload, INLINE_CONTEXT),
};

export function inlineDispatch(runners: InlineRunners = DEFAULT_RUNNERS) {
  return <Result>(options: WorkerJobOptions<Result>): WorkerJobHandle<Result> => {
    jobs += 1;
    let active = true;
    const run = runners[options.kind];
    if (run === undefined) throw new Error(`no inline runner for ${options.kind}`);
    const result = Promise.resolve().then(() => {
      const value = options.readResult(run(options.payload));
      active = false;
      return value;
    });
    return {
      jobId: `inline-${jobs}`,
      requestId: jobs,
      result,
      cancel: () => {
        const was = active;
        active = false;
        return was;
      },
      isActive: () => active,
    };
  };
}

export function inlineJobOwners(runners?: InlineRunners): TabJobOwners {
  return new TabJobOwners(inlineDispatch({ ...DEFAULT_RUNNERS, ...runners }));
}
