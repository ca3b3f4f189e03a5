import { z } from 'zod';
import { checkLocation, locationStructure } from './location';
import { uninspectedIssueStructure } from './artifact';
import { checkContentHash, contentHashStructure } from './contentHash';
import { CHANGE_KINDS, inputSideSchema, outputFormatSchema } from './enums';
import { defineRecord, type RuleContext } from './issues';
import { boundedStringMapSchema, jsonObjectSchema, jsonValueSchema } from './jsonValue';
import {
  boundedString,
  identifierSchema,
  nonNegativeIntegerSchema,
  positiveIntegerSchema,
  timestampSchema,
} from './primitives';
import { checkInputSides } from './session';
import { checkComparisonSettings, comparisonSettingsStructure } from './settings';
import { isBefore } from './timestamp';

export const manifestInputStructure = z.strictObject({
  side: inputSideSchema,
  name: boundedString(1, 4096),
  mediaType: boundedString(1, 512).nullable(),
  sizeBytes: nonNegativeIntegerSchema,
  modifiedAt: timestampSchema.nullable(),
  contentHash: contentHashStructure,
});
export type ManifestInput = z.infer<typeof manifestInputStructure>;

export const profileSnapshotStructure = z.strictObject({
  schemaVersion: z.literal(1),
  profileId: identifierSchema,
  revision: positiveIntegerSchema,
  name: boundedString(1, 512),
  settings: comparisonSettingsStructure,
  settingsHash: contentHashStructure,
});
export type ProfileSnapshot = z.infer<typeof profileSnapshotStructure>;

const componentsSchema = boundedStringMapSchema(1, 256);

export const engineDescriptorStructure = z.strictObject({
  name: boundedString(1, 512),
  version: boundedString(1, 256),
  components: componentsSchema,
  runtime: z.strictObject({
    platform: z.enum(['web', 'macos', 'windows', 'linux']),
    architecture: boundedString(1, 128),
  }),
});
export type EngineDescriptor = z.infer<typeof engineDescriptorStructure>;

export const executionTimingStructure = z.strictObject({
  startedAt: timestampSchema,
  completedAt: timestampSchema,
  durationMs: z.number().min(0),
});
export type ExecutionTiming = z.infer<typeof executionTimingStructure>;

export const changeTallyStructure = z.strictObject({
  total: nonNegativeIntegerSchema,
  byKind: z.strictObject(
    Object.fromEntries(CHANGE_KINDS.map((kind) => [kind, nonNegativeIntegerSchema])) as Record<
      (typeof CHANGE_KINDS)[number],
      typeof nonNegativeIntegerSchema
    >,
  ),
});
export type ChangeTally = z.infer<typeof changeTallyStructure>;

export const uninspectedItemStructure = z.strictObject({
  artifactId: identifierSchema.nullable(),
  location: locationStructure.nullable(),
  issue: uninspectedIssueStructure,
});
export type UninspectedItem = z.infer<typeof uninspectedItemStructure>;

export const outputRecordStructure = z.strictObject({
  format: outputFormatSchema,
  fileName: boundedString(1, 4096),
  contentHash: contentHashStructure,
});
export type OutputRecord = z.infer<typeof outputRecordStructure>;

export const resultManifestStructure = z.strictObject({
  schemaVersion: z.literal(1),
  id: identifierSchema,
  sessionId: identifierSchema,
  generatedAt: timestampSchema,
  inputs: z.array(manifestInputStructure).min(2).max(3),
  profileSnapshot: profileSnapshotStructure,
  engine: engineDescriptorStructure,
  execution: executionTimingStructure,
  resultHash: contentHashStructure,
  changes: changeTallyStructure,
  uninspectedItems: z.array(uninspectedItemStructure),
  output: outputRecordStructure,
  extensions: jsonObjectSchema,
});
export type ResultManifest = z.infer<typeof resultManifestStructure>;

export function checkResultManifest(manifest: ResultManifest, context: RuleContext): void {
  const sides = manifest.inputs.map((input) => input.side);
  checkInputSides(sides, null, context, ['inputs'], '入力sideは重複できません');
  manifest.inputs.forEach((input, index) => {
    checkContentHash(input.contentHash, context.at('inputs', index, 'contentHash'));
  });
  const snapshot = manifest.profileSnapshot;
  checkComparisonSettings(snapshot.settings, context.at('profileSnapshot', 'settings'));
  checkContentHash(snapshot.settingsHash, context.at('profileSnapshot', 'settingsHash'));
  if (isBefore(manifest.execution.completedAt, manifest.execution.startedAt)) {
    context.issue(['execution', 'completedAt'], '比較完了日時は開始日時以降である必要があります');
  }
  checkContentHash(manifest.resultHash, context.at('resultHash'));
  const { byKind, total } = manifest.changes;
  if (CHANGE_KINDS.reduce((sum, kind) => sum + byKind[kind], 0) !== total) {
    context.issue(['changes', 'total'], '変更総数と種別ごとの合計が一致しません');
  }
  manifest.uninspectedItems.forEach((item, index) => {
    if (item.location !== null) {
      checkLocation(item.location, context.at('uninspectedItems', index, 'location'));
    }
  });
  if (byKind.uninspected > 0 && manifest.uninspectedItems.length === 0) {
    context.issue(['uninspectedItems'], '未検査変更がある場合は未検査項目を記録する必要があります');
  }
  if (byKind.uninspected === 0 && manifest.uninspectedItems.length > 0) {
    context.issue(['uninspectedItems'], '未検査項目と変更集計が一致しません');
  }
  checkContentHash(manifest.output.contentHash, context.at('output', 'contentHash'));
  if (isBefore(manifest.generatedAt, manifest.execution.completedAt)) {
    context.issue(['generatedAt'], 'マニフェスト生成日時は比較完了日時以降である必要があります');
  }
}

export const resultManifestRecord = defineRecord(
  'ResultManifest',
  resultManifestStructure,
  checkResultManifest,
);
export const resultManifestSchema = resultManifestRecord.schema;
export const parseResultManifest = resultManifestRecord.parse;

export const deterministicManifestStructure = z.strictObject({
  schemaVersion: z.literal(1),
  inputs: z
    .array(
      z.strictObject({
        side: inputSideSchema,
        contentHash: z.strictObject({ algorithm: z.literal('sha256'), value: z.string() }),
      }),
    )
    .min(2)
    .max(3),
  settings: comparisonSettingsStructure,
  engine: z.strictObject({
    name: boundedString(1, 512),
    version: boundedString(1, 256),
    components: componentsSchema,
  }),
  logicalResult: jsonValueSchema,
});
export type DeterministicManifest = z.infer<typeof deterministicManifestStructure>;
export type DeterministicManifestInput = DeterministicManifest['inputs'][number];
export type DeterministicEngine = DeterministicManifest['engine'];

export function checkDeterministicManifest(
  manifest: DeterministicManifest,
  context: RuleContext,
): void {
  const sides = manifest.inputs.map((input) => input.side);
  checkInputSides(
    sides,
    null,
    context,
    ['inputs'],
    'deterministic manifestの入力sideは重複できません',
  );
  manifest.inputs.forEach((input, index) => {
    if (!/^[0-9a-f]{64}$/.test(input.contentHash.value)) {
      context.issue(
        ['inputs', index, 'contentHash', 'value'],
        'SHA-256ハッシュは64桁の小文字16進数で指定します',
      );
    }
  });
  checkComparisonSettings(manifest.settings, context.at('settings'));
}

export const deterministicManifestRecord = defineRecord(
  'DeterministicManifest',
  deterministicManifestStructure,
  checkDeterministicManifest,
);
export const deterministicManifestSchema = deterministicManifestRecord.schema;
export const parseDeterministicManifest = deterministicManifestRecord.parse;
