// Shapes of what the native engine answers, checked before anything reads
// them. Structure only; the rules that tie fields together (a page against
// its range, a summary's counts) live in nativeChecks.ts with their messages.

import { z } from 'zod';
import { runtimeJobStatusStructure } from '../contract/runtimeStatus';

const count = z.int().min(0);
const rowType = z.enum(['equal', 'added', 'removed', 'modified']);
const lineEnding = z.enum(['none', 'lf', 'crlf', 'mixed']);
const nativeId = z.string().min(1).max(512);

export const sourceDescriptorSchema = z.strictObject({
  sourceId: nativeId,
  filename: z.string().min(1),
  size: count,
  modifiedMs: count.nullable(),
});
export type SourceDescriptor = z.infer<typeof sourceDescriptorSchema>;

export const startResultSchema = z.strictObject({ jobId: nativeId });

/** Structure only: the status rules are the runtime session's. */
export const jobStatusSchema = runtimeJobStatusStructure;
export type NativeJobStatus = z.infer<typeof jobStatusSchema>;

export const summarySchema = z.strictObject({
  sessionId: nativeId,
  stats: z.strictObject({
    added: count,
    removed: count,
    modified: count,
    unchanged: count,
    total: count,
  }),
  leftEol: lineEnding,
  rightEol: lineEnding,
  leftNoNewlineAtEof: z.boolean(),
  rightNoNewlineAtEof: z.boolean(),
  splitRowCount: count,
  unifiedRowCount: count,
  changeCount: count,
  splitChangeBuckets: z.array(count).max(256),
  unifiedChangeBuckets: z.array(count).max(256),
});
export type NativeSummary = z.infer<typeof summarySchema>;

export const pageRowSchema = z.strictObject({
  index: count,
  type: rowType,
  displayType: rowType,
  side: z.enum(['left', 'right']).nullable(),
  leftLineNo: z.int().min(1).nullable(),
  rightLineNo: z.int().min(1).nullable(),
  leftContent: z.string().nullable(),
  rightContent: z.string().nullable(),
  leftTruncated: z.boolean(),
  rightTruncated: z.boolean(),
  leftNoNewlineAtEof: z.boolean(),
  rightNoNewlineAtEof: z.boolean(),
});
export type NativeRow = z.infer<typeof pageRowSchema>;

export const pageSchema = z.strictObject({
  start: count,
  end: count,
  total: count,
  rows: z.array(pageRowSchema).max(2000),
  hasMore: z.boolean(),
});
export type NativePage = z.infer<typeof pageSchema>;

export const findChangeSchema = count.nullable();

export type NativeLayout = 'split' | 'unified';
