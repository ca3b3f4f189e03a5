// A small job for the worker runtime tests: sums numbers, reporting progress on the way.
import { z } from 'zod';
import type { WorkerJobContext, WorkerJobDefinition } from '../workerHost';

const payloadSchema = z.strictObject({ numbers: z.array(z.number()) });
export type SumPayload = z.infer<typeof payloadSchema>;

export interface SumControls {
  /** Awaited before the job returns, so a test can hold it open. */
  gate?: Promise<void>;
  /** Runs inside the job, after the first progress report. */
  during?: (context: WorkerJobContext) => void;
  fail?: unknown;
}

export function sumWorker(controls: SumControls = {}): WorkerJobDefinition<SumPayload, number> {
  return {
    readPayload(payload) {
      const parsed = payloadSchema.safeParse(payload);
      if (!parsed.success) throw new Error('合計payloadの形式が正しくありません');
      return parsed.data;
    },
    async run({ numbers }, context) {
      context.reportProgress({
        percent: 0,
        pipelineStage: 'compare',
        stage: 'summing',
        completedUnits: 0,
        totalUnits: numbers.length,
        message: '合計しています',
      });
      controls.during?.(context);
      await controls.gate;
      if (controls.fail !== undefined) throw controls.fail;
      context.reportProgress({
        percent: 99,
        pipelineStage: 'finalize',
        stage: 'summed',
        completedUnits: numbers.length,
        totalUnits: numbers.length,
        message: null,
      });
      return numbers.reduce((sum, n) => sum + n, 0);
    },
    failure: { code: 'SUM_FAILED', details: { operation: 'sum' } },
  };
}
