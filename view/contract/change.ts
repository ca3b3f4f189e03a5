import { z } from 'zod';
import { uninspectedIssueStructure } from './artifact';
import { changeKindSchema, reviewStateSchema, severitySchema } from './enums';
import { defineRecord, reportRepeats, type RuleContext } from './issues';
import { jsonObjectSchema } from './jsonValue';
import { checkLocation, locationStructure } from './location';
import { boundedString, identifierSchema, timestampSchema, unitIntervalSchema } from './primitives';

export const changeReviewStructure = z.strictObject({
  state: reviewStateSchema,
  severity: severitySchema,
  reviewedAt: timestampSchema.nullable(),
  reviewedBy: identifierSchema.nullable(),
  commentIds: z.array(identifierSchema),
});
export type ChangeReview = z.infer<typeof changeReviewStructure>;

export function checkChangeReview(review: ChangeReview, context: RuleContext): void {
  if (review.state === 'unreviewed' && review.reviewedAt !== null) {
    context.issue(['reviewedAt'], '未確認の変更に確認日時は設定できません');
  }
  if (review.state !== 'unreviewed' && review.reviewedAt === null) {
    context.issue(['reviewedAt'], '確認済みの変更には確認日時が必要です');
  }
  reportRepeats(context, ['commentIds'], review.commentIds, 'コメントIDは重複できません');
}

export const changeReviewRecord = defineRecord(
  'ChangeReview',
  changeReviewStructure,
  checkChangeReview,
);
export const changeReviewSchema = changeReviewRecord.schema;
export const parseChangeReview = changeReviewRecord.parse;

export const changeLocationsStructure = z.strictObject({
  base: z.array(locationStructure),
  left: z.array(locationStructure),
  right: z.array(locationStructure),
  result: z.array(locationStructure),
});
export type ChangeLocations = z.infer<typeof changeLocationsStructure>;

export const changeStructure = z.strictObject({
  schemaVersion: z.literal(1),
  id: identifierSchema,
  sessionId: identifierSchema,
  kind: changeKindSchema,
  artifactIds: z.array(identifierSchema).min(1),
  locations: changeLocationsStructure,
  summary: boundedString(1, 16384),
  beforeSummary: boundedString(0, 16384).nullable(),
  afterSummary: boundedString(0, 16384).nullable(),
  detectedAt: timestampSchema,
  confidence: unitIntervalSchema.nullable(),
  review: changeReviewStructure,
  uninspectedIssue: uninspectedIssueStructure.nullable(),
  details: jsonObjectSchema,
  extensions: jsonObjectSchema,
});
export type Change = z.infer<typeof changeStructure>;

export function checkChange(change: Change, context: RuleContext): void {
  reportRepeats(context, ['artifactIds'], change.artifactIds, '成果物IDは重複できません');
  for (const side of ['base', 'left', 'right', 'result'] as const) {
    change.locations[side].forEach((location, index) => {
      checkLocation(location, context.at('locations', side, index));
    });
  }
  if (change.kind === 'uninspected' && change.uninspectedIssue === null) {
    context.issue(['uninspectedIssue'], '未検査の変更には理由が必要です');
  }
  if (change.kind !== 'uninspected' && change.uninspectedIssue !== null) {
    context.issue(['uninspectedIssue'], '未検査理由はuninspected変更にだけ設定できます');
  }
  checkChangeReview(change.review, context.at('review'));
}

export const changeRecord = defineRecord('Change', changeStructure, checkChange);
export const changeSchema = changeRecord.schema;
export const parseChange = changeRecord.parse;
