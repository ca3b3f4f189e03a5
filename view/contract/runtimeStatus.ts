import { z } from 'zod';
import { jobPhaseSchema } from './enums';
import { defineRecord, type RuleContext } from './issues';
import { boundedString, identifierSchema } from './primitives';

/** A job status as the native engine reports it. */
export const runtimeJobStatusStructure = z.strictObject({
  jobId: identifierSchema,
  phase: jobPhaseSchema,
  progress: z.int().min(0).max(100),
  stage: boundedString(1, 256),
  sessionId: identifierSchema.nullable(),
  error: boundedString(1, 16384).nullable(),
});
export type RuntimeJobStatus = z.infer<typeof runtimeJobStatusStructure>;

export function checkRuntimeJobStatus(status: RuntimeJobStatus, context: RuleContext): void {
  if (status.phase === 'completed') {
    if (status.progress !== 100) {
      context.issue(['progress'], '完了したruntime jobの進捗は100%である必要があります');
    }
    if (status.sessionId === null) {
      context.issue(['sessionId'], '完了したruntime jobには結果session IDが必要です');
    }
  } else if (status.sessionId !== null) {
    context.issue(['sessionId'], '結果session IDは完了したruntime jobにだけ設定できます');
  }
  if (status.phase === 'failed' && status.error === null) {
    context.issue(['error'], '失敗したruntime jobにはエラーが必要です');
  }
  if (status.phase !== 'failed' && status.error !== null) {
    context.issue(['error'], 'エラーは失敗したruntime jobにだけ設定できます');
  }
}

export const runtimeJobStatusRecord = defineRecord(
  'RuntimeJobStatus',
  runtimeJobStatusStructure,
  checkRuntimeJobStatus,
);
export const runtimeJobStatusSchema = runtimeJobStatusRecord.schema;
export const parseRuntimeJobStatus = runtimeJobStatusRecord.parse;
