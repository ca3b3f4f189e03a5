import { z } from 'zod';
import { checkContentHash, contentHashStructure } from './contentHash';
import { comparisonKindSchema } from './enums';
import { defineRecord, reportRepeats, type RuleContext } from './issues';
import { jsonObjectSchema } from './jsonValue';
import {
  boundedString,
  identifierSchema,
  positiveIntegerSchema,
  timestampSchema,
} from './primitives';
import { checkComparisonSettings, comparisonSettingsStructure } from './settings';
import { isBefore } from './timestamp';

export const comparisonProfileStructure = z.strictObject({
  schemaVersion: z.literal(1),
  id: identifierSchema,
  revision: positiveIntegerSchema,
  name: boundedString(1, 512),
  description: boundedString(0, 4096).nullable(),
  origin: z.enum(['builtIn', 'user', 'team', 'imported']),
  readOnly: z.boolean(),
  appliesTo: z.array(comparisonKindSchema).min(1),
  createdAt: timestampSchema,
  updatedAt: timestampSchema,
  settings: comparisonSettingsStructure,
  extensions: jsonObjectSchema,
});
export type ComparisonProfile = z.infer<typeof comparisonProfileStructure>;

export function checkComparisonProfile(profile: ComparisonProfile, context: RuleContext): void {
  reportRepeats(context, ['appliesTo'], profile.appliesTo, '適用対象は重複できません');
  if (isBefore(profile.updatedAt, profile.createdAt)) {
    context.issue(['updatedAt'], '更新日時は作成日時以降である必要があります');
  }
  checkComparisonSettings(profile.settings, context.at('settings'));
}

export const comparisonProfileRecord = defineRecord(
  'ComparisonProfile',
  comparisonProfileStructure,
  checkComparisonProfile,
);
export const comparisonProfileSchema = comparisonProfileRecord.schema;
export const parseComparisonProfile = comparisonProfileRecord.parse;

export const profileRefStructure = z.strictObject({
  profileId: identifierSchema,
  revision: positiveIntegerSchema,
  schemaVersion: z.literal(1),
  settingsHash: contentHashStructure,
});
export type ProfileRef = z.infer<typeof profileRefStructure>;

export function checkProfileRef(ref: ProfileRef, context: RuleContext): void {
  checkContentHash(ref.settingsHash, context.at('settingsHash'));
}

export const profileRefRecord = defineRecord('ProfileRef', profileRefStructure, checkProfileRef);
export const profileRefSchema = profileRefRecord.schema;
export const parseProfileRef = profileRefRecord.parse;
