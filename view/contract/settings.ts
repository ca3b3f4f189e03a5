import { z } from 'zod';
import { CHANGE_KINDS, outputFormatSchema, precisionSchema } from './enums';
import { defineRecord, reportRepeats, type RuleContext } from './issues';
import { jsonObjectSchema } from './jsonValue';
import { boundedString, identifierSchema, unitIntervalSchema } from './primitives';

const regexFlagsSchema = z
  .string()
  .regex(/^[gimsuy]*$/, 'フラグはg、i、m、s、u、yだけで指定します');

export const ignorePatternStructure = z.strictObject({
  id: identifierSchema,
  pattern: boundedString(1, 16384),
  flags: regexFlagsSchema,
  scope: z.enum(['content', 'metadata', 'path']),
  enabled: z.boolean(),
});
export type IgnorePattern = z.infer<typeof ignorePatternStructure>;

export const ignoreSettingsStructure = z.strictObject({
  whitespace: z.enum(['none', 'changes', 'all']),
  ignoreCase: z.boolean(),
  ignoreLineEndings: z.boolean(),
  ignoreBlankLines: z.boolean(),
  patterns: z.array(ignorePatternStructure).max(1000),
});
export type IgnoreSettings = z.infer<typeof ignoreSettingsStructure>;

const ruleCommon = {
  id: identifierSchema,
  name: boundedString(1, 512),
  enabled: z.boolean(),
};

export const normalizationRuleStructure = z.discriminatedUnion('kind', [
  z.strictObject({
    kind: z.literal('regexReplace'),
    ...ruleCommon,
    pattern: boundedString(1, 16384),
    flags: regexFlagsSchema,
    replacement: boundedString(0, 16384),
  }),
  z.strictObject({
    kind: z.literal('literalReplace'),
    ...ruleCommon,
    search: boundedString(1, 16384),
    replacement: boundedString(0, 16384),
    matchCase: z.boolean(),
  }),
  z.strictObject({
    kind: z.literal('unicode'),
    ...ruleCommon,
    form: z.enum(['NFC', 'NFD', 'NFKC', 'NFKD']),
  }),
  z.strictObject({
    kind: z.literal('date'),
    ...ruleCommon,
    inputFormats: z.array(boundedString(1, 256)).min(1).max(64),
    outputFormat: boundedString(1, 256),
    locale: boundedString(1, 128).nullable(),
  }),
]);
export type NormalizationRule = z.infer<typeof normalizationRuleStructure>;

const colourSchema = z
  .string()
  .regex(/^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$/, '#と6桁または8桁の16進数で指定します');

export const colorPaletteStructure = z.strictObject(
  Object.fromEntries(CHANGE_KINDS.map((kind) => [kind, colourSchema])) as Record<
    (typeof CHANGE_KINDS)[number],
    typeof colourSchema
  >,
);
export type ColorPalette = z.infer<typeof colorPaletteStructure>;

export const alignmentSettingsStructure = z.strictObject({
  mode: z.enum(['none', 'automatic', 'manual']),
  maxTranslationPixels: z.number().min(0),
  maxRotationDegrees: z.number().min(0).max(180),
  minScale: z.number().positive(),
  maxScale: z.number().positive(),
  allowWarp: z.boolean(),
});
export type AlignmentSettings = z.infer<typeof alignmentSettingsStructure>;

export const spreadsheetSettingsStructure = z.strictObject({
  mode: z.enum(['cells', 'table', 'rows']),
  keyColumns: z.array(boundedString(1, 512)).max(256),
  numericTolerance: z.number().min(0),
  compareFormulas: z.boolean(),
  compareCalculatedValues: z.boolean(),
  compareFormatting: z.boolean(),
  compareComments: z.boolean(),
  compareValidation: z.boolean(),
  includeHidden: z.boolean(),
});
export type SpreadsheetSettings = z.infer<typeof spreadsheetSettingsStructure>;

const languageTagSchema = z
  .string()
  .regex(/^[A-Za-z]{2,3}(?:-[A-Za-z0-9]{2,8})*$/, '言語タグの形式が正しくありません');

export const ocrSettingsStructure = z.strictObject({
  mode: z.enum(['off', 'auto', 'on']),
  languages: z.array(languageTagSchema).max(32),
  minimumConfidence: unitIntervalSchema,
});
export type OcrSettings = z.infer<typeof ocrSettingsStructure>;

export const documentSettingsStructure = z.strictObject({
  views: z
    .array(z.enum(['richText', 'plainText', 'image', 'fileDetails']))
    .min(1)
    .max(4),
  compareFormatting: z.boolean(),
  compareImages: z.boolean(),
  compareMetadata: z.boolean(),
  ocr: ocrSettingsStructure,
});
export type DocumentSettings = z.infer<typeof documentSettingsStructure>;

export const outputSettingsStructure = z.strictObject({
  formats: z.array(outputFormatSchema).min(1),
  includeUnchanged: z.boolean(),
  includeMetadata: z.boolean(),
  includeUninspected: z.boolean(),
  includeInputHashes: z.boolean(),
});
export type OutputSettings = z.infer<typeof outputSettingsStructure>;

export const comparisonSettingsStructure = z.strictObject({
  precision: precisionSchema,
  sensitivity: unitIntervalSchema,
  detectMoves: z.boolean(),
  ignore: ignoreSettingsStructure,
  normalizationRules: z.array(normalizationRuleStructure).max(1000),
  palette: colorPaletteStructure,
  alignment: alignmentSettingsStructure,
  spreadsheet: spreadsheetSettingsStructure,
  document: documentSettingsStructure,
  output: outputSettingsStructure,
  extensions: jsonObjectSchema,
});
export type ComparisonSettings = z.infer<typeof comparisonSettingsStructure>;

/** The engine's own message when `pattern` does not compile with `flags`, else null. */
export function regularExpressionProblem(pattern: string, flags: string): string | null {
  try {
    new RegExp(pattern, flags);
    return null;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
}

function checkPattern(pattern: string, flags: string, context: RuleContext): void {
  const problem = regularExpressionProblem(pattern, flags);
  if (problem !== null) context.issue(['pattern'], `正規表現が不正です: ${problem}`);
}

export function checkComparisonSettings(settings: ComparisonSettings, context: RuleContext): void {
  settings.ignore.patterns.forEach((pattern, index) => {
    checkPattern(pattern.pattern, pattern.flags, context.at('ignore', 'patterns', index));
  });
  settings.normalizationRules.forEach((rule, index) => {
    if (rule.kind === 'regexReplace') {
      checkPattern(rule.pattern, rule.flags, context.at('normalizationRules', index));
    }
  });
  if (settings.alignment.minScale > settings.alignment.maxScale) {
    context.issue(['alignment', 'minScale'], '最小拡大率は最大拡大率以下である必要があります');
  }
  const { document } = settings;
  reportRepeats(context, ['document', 'views'], document.views, '文書ビューは重複できません');
  if (document.ocr.mode !== 'off' && document.ocr.languages.length === 0) {
    context.issue(['document', 'ocr', 'languages'], 'OCRを有効にする場合は1つ以上の言語が必要です');
  }
  reportRepeats(
    context,
    ['document', 'ocr', 'languages'],
    document.ocr.languages,
    'OCR言語は重複できません',
  );
  reportRepeats(
    context,
    ['output', 'formats'],
    settings.output.formats,
    '出力形式は重複できません',
  );
}

export const comparisonSettingsRecord = defineRecord(
  'ComparisonSettings',
  comparisonSettingsStructure,
  checkComparisonSettings,
);
export const comparisonSettingsSchema = comparisonSettingsRecord.schema;
export const parseComparisonSettings = comparisonSettingsRecord.parse;
