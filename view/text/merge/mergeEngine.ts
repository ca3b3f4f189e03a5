import { z } from 'zod';
import type { TabJobEngineParts, WorkerFailureDefaults, WorkerJobDefinition } from '../../contract';
import { threeWayMerge, type MergeResult } from './threeWayMerge';

// The three-way merge as a per-tab engine. Small merges are computed at once
// on the main thread; three texts of more than 200000 code units together go
// to a fresh `three-way-merge` worker, so that the window stays responsive.

export const MERGE_MAIN_THREAD_MAX_CODE_UNITS = 200000;
export const MERGE_TIMEOUT_MS = 120000;

export interface ThreeWayMergeRequest {
  readonly baseText: string;
  readonly leftText: string;
  readonly rightText: string;
}

const requestSchema = z.strictObject({
  baseText: z.string(),
  leftText: z.string(),
  rightText: z.string(),
});

export function readMergePayload(value: unknown): ThreeWayMergeRequest {
  const parsed = requestSchema.safeParse(value);
  if (!parsed.success) throw new TypeError('3-way マージのpayloadの形式が正しくありません');
  return parsed.data;
}

const lines = z.array(z.string());
const resultSchema = z.object({
  hunks: z.array(
    z.object({
      kind: z.enum(['unchanged', 'left', 'right', 'both-same', 'conflict']),
      baseStart: z.number(),
      baseEnd: z.number(),
      baseLines: lines,
      leftLines: lines,
      rightLines: lines,
      resolved: lines.nullable(),
      markerBreak: z.enum(['\n', '\r\n']),
    }),
  ),
  conflictCount: z.number(),
  mergedLines: lines.nullable(),
  hasTrailingNewline: z.boolean(),
  baseEol: z.enum(['none', 'lf', 'crlf', 'mixed']),
});

export function readMergeResult(value: unknown): MergeResult {
  if (!resultSchema.safeParse(value).success) throw new TypeError('merge result is malformed');
  return value as MergeResult;
}

export const MERGE_FAILURE: WorkerFailureDefaults = {
  code: 'THREE_WAY_MERGE_FAILED',
  category: 'engine',
  pipelineStage: 'compare',
  retryable: false,
  details: { operation: 'threeWayMerge' },
};

export const mergeJob: WorkerJobDefinition<ThreeWayMergeRequest, MergeResult> = {
  readPayload: readMergePayload,
  run: (request) => threeWayMerge(request.baseText, request.leftText, request.rightText),
  failure: MERGE_FAILURE,
};

const size = (r: ThreeWayMergeRequest) =>
  r.baseText.length + r.leftText.length + r.rightText.length;

const EMPTY_MERGE: MergeResult = {
  hunks: [],
  conflictCount: 0,
  mergedLines: [],
  hasTrailingNewline: false,
  baseEol: 'none',
};

/** The engine but its worker, which `view/workers` hands to it. */
export const threeWayMergeEngineParts: TabJobEngineParts<ThreeWayMergeRequest, MergeResult> = {
  kind: 'three-way-merge',
  timeoutMs: MERGE_TIMEOUT_MS,
  empty: EMPTY_MERGE,
  sameRequest: (a, b) =>
    a.baseText === b.baseText && a.leftText === b.leftText && a.rightText === b.rightText,
  payload: (request) => request,
  readResult: readMergeResult,
  runHere: (request) =>
    size(request) <= MERGE_MAIN_THREAD_MAX_CODE_UNITS
      ? threeWayMerge(request.baseText, request.leftText, request.rightText)
      : undefined,
  failedCode: 'THREE_WAY_MERGE_FAILED',
};
