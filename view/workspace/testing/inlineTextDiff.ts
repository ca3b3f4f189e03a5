// A text diff owner for tests: jobs that would go to a worker run in the
// same thread, one microtask later, as a worker's answer would arrive.

import type { WorkerJobHandle, WorkerJobOptions } from '../../contract/dispatchWorkerJob';
import { runTextDiff, type TextDiffPayload } from '../../text/worker/textDiffJob';
import { TextDiffOwner } from '../../text/worker/textDiffOwner';
import type { TextDiffResult } from '../../text/textDiffTypes';

let jobs = 0;

function inlineDispatch(
  options: WorkerJobOptions<TextDiffResult>,
): WorkerJobHandle<TextDiffResult> {
  jobs += 1;
  let active = true;
  const result = Promise.resolve().then(() => {
    const value = runTextDiff(options.payload as TextDiffPayload);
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
}

export function inlineTextDiffOwner(): TextDiffOwner {
  return new TextDiffOwner({
    createWorker: () => {
      throw new Error('no worker in tests');
    },
    dispatch: inlineDispatch,
  });
}
