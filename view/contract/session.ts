import { z } from 'zod';
import { checkContentHash, contentHashStructure } from './contentHash';
import {
  comparisonKindSchema,
  comparisonOperationSchema,
  inputSideSchema,
  sourceKindSchema,
  type ComparisonOperation,
  type InputSide,
} from './enums';
import { defineRecord, reportRepeats, type PathSegment, type RuleContext } from './issues';
import { checkComparisonJob, comparisonJobStructure } from './job';
import { jsonObjectSchema } from './jsonValue';
import {
  boundedString,
  identifierSchema,
  jobIdSchema,
  nonNegativeIntegerSchema,
  timestampSchema,
} from './primitives';
import { checkProfileRef, profileRefStructure } from './profile';
import { isBefore } from './timestamp';

export const comparisonInputStructure = z.strictObject({
  id: identifierSchema,
  side: inputSideSchema,
  sourceKind: sourceKindSchema,
  sourceId: identifierSchema.nullable(),
  name: boundedString(1, 4096),
  mediaType: boundedString(1, 512).nullable(),
  sizeBytes: nonNegativeIntegerSchema.nullable(),
  modifiedAt: timestampSchema.nullable(),
  contentHash: contentHashStructure.nullable(),
});
export type ComparisonInput = z.infer<typeof comparisonInputStructure>;

export function checkComparisonInput(input: ComparisonInput, context: RuleContext): void {
  if (input.contentHash !== null) checkContentHash(input.contentHash, context.at('contentHash'));
}

export const comparisonInputRecord = defineRecord(
  'ComparisonInput',
  comparisonInputStructure,
  checkComparisonInput,
);
export const comparisonInputSchema = comparisonInputRecord.schema;
export const parseComparisonInput = comparisonInputRecord.parse;

/**
 * The side rules shared by sessions, manifests and runtime starts: no side twice, `left` and
 * `right` present (one issue per missing side, left first) and, when the operation is known,
 * `base` exactly for three-way work.
 */
export function checkInputSides(
  sides: readonly InputSide[],
  operation: ComparisonOperation | null,
  context: RuleContext,
  segments: readonly PathSegment[],
  repeatMessage: string,
): void {
  reportRepeats(context, segments, sides, repeatMessage);
  for (const side of ['left', 'right'] as const) {
    if (!sides.includes(side)) context.issue(segments, `${side}入力が必要です`);
  }
  if (operation === 'threeWay' && !sides.includes('base')) {
    context.issue(segments, '3-way比較にはbase入力が必要です');
  }
  if (operation === 'twoWay' && sides.includes('base')) {
    context.issue(segments, '2-way比較にbase入力は設定できません');
  }
}

const INPUT_REPEAT = '比較入力のsideは重複できません';

export const comparisonSessionStructure = z.strictObject({
  schemaVersion: z.literal(1),
  id: identifierSchema,
  title: boundedString(1, 4096).nullable(),
  kind: comparisonKindSchema,
  operation: comparisonOperationSchema,
  createdAt: timestampSchema,
  updatedAt: timestampSchema,
  inputs: z.array(comparisonInputStructure).min(2).max(3),
  profile: profileRefStructure,
  job: comparisonJobStructure,
  artifactIds: z.array(identifierSchema),
  changeIds: z.array(identifierSchema),
  resultHash: contentHashStructure.nullable(),
  extensions: jsonObjectSchema,
});
export type ComparisonSession = z.infer<typeof comparisonSessionStructure>;

export function checkComparisonSession(session: ComparisonSession, context: RuleContext): void {
  const sides = session.inputs.map((input) => input.side);
  checkInputSides(sides, session.operation, context, ['inputs'], INPUT_REPEAT);
  session.inputs.forEach((input, index) =>
    checkComparisonInput(input, context.at('inputs', index)),
  );
  checkProfileRef(session.profile, context.at('profile'));
  checkComparisonJob(session.job, context.at('job'));
  if (isBefore(session.updatedAt, session.createdAt)) {
    context.issue(['updatedAt'], '更新日時は作成日時以降である必要があります');
  }
  reportRepeats(context, ['artifactIds'], session.artifactIds, 'artifactIdsは重複できません');
  reportRepeats(context, ['changeIds'], session.changeIds, 'changeIdsは重複できません');
  if (session.resultHash !== null) checkContentHash(session.resultHash, context.at('resultHash'));
}

export const comparisonSessionRecord = defineRecord(
  'ComparisonSession',
  comparisonSessionStructure,
  checkComparisonSession,
);
export const comparisonSessionSchema = comparisonSessionRecord.schema;
export const parseComparisonSession = comparisonSessionRecord.parse;

/** What the native comparison client knows when it has just started a native job. */
export const runtimeComparisonStartStructure = z.strictObject({
  id: identifierSchema,
  title: boundedString(1, 4096).nullable(),
  kind: comparisonKindSchema,
  operation: comparisonOperationSchema,
  inputs: z.array(comparisonInputStructure).min(2).max(3),
  profile: profileRefStructure,
  startedJob: z.strictObject({ jobId: jobIdSchema }),
  observedAt: timestampSchema,
});
export type RuntimeComparisonStart = z.infer<typeof runtimeComparisonStartStructure>;

export function checkRuntimeComparisonStart(
  start: RuntimeComparisonStart,
  context: RuleContext,
): void {
  const sides = start.inputs.map((input) => input.side);
  checkInputSides(sides, start.operation, context, ['inputs'], INPUT_REPEAT);
  start.inputs.forEach((input, index) => checkComparisonInput(input, context.at('inputs', index)));
  checkProfileRef(start.profile, context.at('profile'));
}

export const runtimeComparisonStartRecord = defineRecord(
  'RuntimeComparisonStart',
  runtimeComparisonStartStructure,
  checkRuntimeComparisonStart,
);
export const runtimeComparisonStartSchema = runtimeComparisonStartRecord.schema;
export const parseRuntimeComparisonStart = runtimeComparisonStartRecord.parse;
