import { z } from 'zod';
import { defineRecord, type RuleContext } from './issues';
import { nonNegativeIntegerSchema } from './primitives';

/** Row counts of a line diff. */
export const diffStatsStructure = z.strictObject({
  added: nonNegativeIntegerSchema,
  removed: nonNegativeIntegerSchema,
  modified: nonNegativeIntegerSchema,
  unchanged: nonNegativeIntegerSchema,
  total: nonNegativeIntegerSchema,
});
export type DiffStats = z.infer<typeof diffStatsStructure>;

export function checkDiffStats(stats: DiffStats, context: RuleContext): void {
  if (stats.total !== stats.added + stats.removed + stats.modified + stats.unchanged) {
    context.issue(['total'], '差分統計のtotalが内訳と一致しません');
  }
}

export const diffStatsRecord = defineRecord('DiffStats', diffStatsStructure, checkDiffStats);
export const diffStatsSchema = diffStatsRecord.schema;
export const parseDiffStats = diffStatsRecord.parse;
