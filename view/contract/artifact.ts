import { z } from 'zod';
import { checkContentHash, contentHashStructure } from './contentHash';
import { artifactKindSchema, artifactSideSchema } from './enums';
import { defineRecord, type RuleContext } from './issues';
import { jsonObjectSchema } from './jsonValue';
import { checkLocation, locationStructure } from './location';
import {
  boundedString,
  identifierSchema,
  nonNegativeIntegerSchema,
  unitIntervalSchema,
} from './primitives';

export const uninspectedIssueStructure = z.strictObject({
  code: boundedString(1, 256),
  category: z.enum([
    'unsupported',
    'corrupt',
    'encrypted',
    'permission',
    'resourceLimit',
    'security',
    'engine',
  ]),
  message: boundedString(1, 16384),
  retryable: z.boolean(),
  details: jsonObjectSchema,
});
export type UninspectedIssue = z.infer<typeof uninspectedIssueStructure>;
export const uninspectedIssueRecord = defineRecord(
  'UninspectedIssue',
  uninspectedIssueStructure,
  () => {},
);
export const uninspectedIssueSchema = uninspectedIssueRecord.schema;
export const parseUninspectedIssue = uninspectedIssueRecord.parse;

export const inspectionStateStructure = z.strictObject({
  status: z.enum(['inspected', 'partiallyInspected', 'uninspected']),
  coverage: unitIntervalSchema,
  issues: z.array(uninspectedIssueStructure),
});
export type InspectionState = z.infer<typeof inspectionStateStructure>;

export function checkInspectionState(state: InspectionState, context: RuleContext): void {
  if (state.status === 'inspected' && state.coverage !== 1) {
    context.issue(['coverage'], '検査済み成果物のcoverageは1である必要があります');
  }
  if (state.status === 'partiallyInspected' && !(state.coverage > 0 && state.coverage < 1)) {
    context.issue(['coverage'], '一部検査のcoverageは0より大きく1未満である必要があります');
  }
  if (state.status === 'uninspected' && state.coverage !== 0) {
    context.issue(['coverage'], '未検査成果物のcoverageは0である必要があります');
  }
  if (state.status !== 'inspected' && state.issues.length === 0) {
    context.issue(['issues'], '未検査部分には理由が必要です');
  }
}

export const inspectionStateRecord = defineRecord(
  'InspectionState',
  inspectionStateStructure,
  checkInspectionState,
);
export const inspectionStateSchema = inspectionStateRecord.schema;
export const parseInspectionState = inspectionStateRecord.parse;

export const artifactStructure = z.strictObject({
  schemaVersion: z.literal(1),
  id: identifierSchema,
  sessionId: identifierSchema,
  parentArtifactId: identifierSchema.nullable(),
  kind: artifactKindSchema,
  side: artifactSideSchema,
  ordinal: nonNegativeIntegerSchema,
  label: boundedString(0, 4096).nullable(),
  mediaType: boundedString(1, 512).nullable(),
  location: locationStructure.nullable(),
  contentRef: identifierSchema.nullable(),
  contentHash: contentHashStructure.nullable(),
  inspection: inspectionStateStructure,
  metadata: jsonObjectSchema,
  extensions: jsonObjectSchema,
});
export type Artifact = z.infer<typeof artifactStructure>;

export function checkArtifact(artifact: Artifact, context: RuleContext): void {
  if (artifact.location !== null) checkLocation(artifact.location, context.at('location'));
  if (artifact.contentHash !== null) {
    checkContentHash(artifact.contentHash, context.at('contentHash'));
  }
  checkInspectionState(artifact.inspection, context.at('inspection'));
}

export const artifactRecord = defineRecord('Artifact', artifactStructure, checkArtifact);
export const artifactSchema = artifactRecord.schema;
export const parseArtifact = artifactRecord.parse;
