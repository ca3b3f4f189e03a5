import { z } from 'zod';
import {
  engineFailureOf,
  type ComparisonProfile,
  type WorkerFailureDefaults,
  type WorkerJobDefinition,
} from '../../contract';
import { diffTextPlain } from '../plainDiff';
import { acceptTextProfile } from '../profileAcceptance';
import { profileFailureMessage } from '../profiles/profileMessages';
import { TextNormalizationRuleError } from '../projection/projectionErrors';
import { diffTextWithProfile } from '../profileDiff';
import type { TextDiffResult } from '../textDiffTypes';
import { packedTransfer, packTextDiffResult, type PackedTextDiffResult } from './packedResult';

// The `text-diff` job: what the worker reads, runs and reports. Kept apart
// from the worker entry so that it runs in tests and on the main thread alike.

export interface TextDiffPayload {
  readonly leftText: string;
  readonly rightText: string;
  readonly ignoreWhitespace: boolean;
  readonly profile?: ComparisonProfile;
  /** Look for moved blocks after the line diff. */
  readonly detectMoves?: boolean;
}

const payloadSchema = z.strictObject({
  leftText: z.string(),
  rightText: z.string(),
  ignoreWhitespace: z.boolean(),
  profile: z.unknown().optional(),
  detectMoves: z.boolean().optional(),
});

export function readTextDiffPayload(value: unknown): TextDiffPayload {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new TypeError('テキスト比較payloadはobjectである必要があります');
  }
  const parsed = payloadSchema.safeParse(value);
  if (!parsed.success) throw new TypeError('テキスト比較payloadの形式が正しくありません');
  const { leftText, rightText, ignoreWhitespace, profile, detectMoves } = parsed.data;
  const moves = detectMoves === undefined ? {} : { detectMoves };
  if (profile === undefined) return { leftText, rightText, ignoreWhitespace, ...moves };
  try {
    return {
      leftText,
      rightText,
      ignoreWhitespace,
      profile: acceptTextProfile(profile),
      ...moves,
    };
  } catch (error) {
    // A rule that cannot be applied is reported the way the profile screens word it.
    if (error instanceof TextNormalizationRuleError) throw new Error(profileFailureMessage(error));
    throw error;
  }
}

export const TEXT_DIFF_FAILURE: WorkerFailureDefaults = {
  code: 'TEXT_DIFF_FAILED',
  category: 'engine',
  pipelineStage: 'compare',
  retryable: false,
  details: { operation: 'textDiff' },
};

/** The engine's own code, category and retry flag, where the failure is an engine's. */
export function describeTextDiffFailure(
  error: unknown,
): Partial<WorkerFailureDefaults> | undefined {
  return engineFailureOf(error);
}

export function runTextDiff(payload: TextDiffPayload): TextDiffResult {
  const detectMoves = payload.detectMoves === true;
  return payload.profile === undefined
    ? diffTextPlain(payload.leftText, payload.rightText, payload.ignoreWhitespace, { detectMoves })
    : diffTextWithProfile(payload.leftText, payload.rightText, payload.profile, { detectMoves });
}

// The result leaves the worker in columns, which the page takes without
// decoding an object per row (packedResult.ts).
export const textDiffJob: WorkerJobDefinition<TextDiffPayload, PackedTextDiffResult> = {
  readPayload: readTextDiffPayload,
  run(payload, context) {
    const total = payload.leftText.length + payload.rightText.length;
    context.reportProgress({
      percent: 0,
      pipelineStage: 'compare',
      stage: 'diffing',
      completedUnits: 0,
      totalUnits: total,
      message: 'テキスト差分を計算しています',
    });
    const result = runTextDiff(payload);
    context.reportProgress({
      percent: 99,
      pipelineStage: 'compare',
      stage: 'diffComplete',
      completedUnits: total,
      totalUnits: total,
      message: null,
    });
    return packTextDiffResult(result);
  },
  transferResult: packedTransfer,
  failure: TEXT_DIFF_FAILURE,
  describeFailure: describeTextDiffFailure,
};
