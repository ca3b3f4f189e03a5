import type { ComparisonProfile, ComparisonSettings } from '../../contract';

// The read-only profiles every installation has. They are never stored; a
// user who wants to change one duplicates it.

const BUILT_IN_TIME = '2026-08-31T00:00:00.000Z';
const BUILT_IN_DESCRIPTION = '組み込みプロファイル。変更するには複製してください。';
const RUNTIME_DESCRIPTION = 'kelvorinの現行テキスト比較エンジンに対応する組み込み設定';

export const BUILT_IN_SMART_ID = 'builtin-text-smart';
export const BUILT_IN_WORD_ID = 'builtin-text-word';
export const BUILT_IN_CHARACTER_ID = 'builtin-text-character';
export const BUILT_IN_EXACT_ID = 'builtin-runtime-text-exact';
export const BUILT_IN_IGNORE_WHITESPACE_ID = 'builtin-runtime-text-ignore-whitespace';

/** The settings of the text built-ins, at the given precision and whitespace rule. */
export function textSettings(
  precision: ComparisonSettings['precision'],
  whitespace: ComparisonSettings['ignore']['whitespace'] = 'none',
): ComparisonSettings {
  return {
    precision,
    sensitivity: 1,
    detectMoves: false,
    ignore: {
      whitespace,
      ignoreCase: false,
      ignoreLineEndings: false,
      ignoreBlankLines: false,
      patterns: [],
    },
    normalizationRules: [],
    palette: {
      added: '#22c55e',
      removed: '#ef4444',
      modified: '#eab308',
      moved: '#3b82f6',
      formatting: '#a855f7',
      visual: '#06b6d4',
      metadata: '#64748b',
      uninspected: '#f97316',
    },
    alignment: {
      mode: 'none',
      maxTranslationPixels: 0,
      maxRotationDegrees: 0,
      minScale: 1,
      maxScale: 1,
      allowWarp: false,
    },
    spreadsheet: {
      mode: 'cells',
      keyColumns: [],
      numericTolerance: 0,
      compareFormulas: false,
      compareCalculatedValues: false,
      compareFormatting: false,
      compareComments: false,
      compareValidation: false,
      includeHidden: false,
    },
    document: {
      views: ['plainText'],
      compareFormatting: false,
      compareImages: false,
      compareMetadata: false,
      ocr: { mode: 'off', languages: [], minimumConfidence: 0.7 },
    },
    output: {
      formats: ['json'],
      includeUnchanged: true,
      includeMetadata: true,
      includeUninspected: true,
      includeInputHashes: true,
    },
    extensions: {},
  };
}

function builtIn(
  id: string,
  name: string,
  description: string,
  settings: ComparisonSettings,
): ComparisonProfile {
  return {
    schemaVersion: 1,
    id,
    revision: 1,
    name,
    description,
    origin: 'builtIn',
    readOnly: true,
    appliesTo: ['text'],
    createdAt: BUILT_IN_TIME,
    updatedAt: BUILT_IN_TIME,
    settings,
    extensions: {},
  };
}

/** Fresh copies each call, so no caller can change the shared definitions. */
export function builtInProfiles(): ComparisonProfile[] {
  return [
    builtIn(BUILT_IN_SMART_ID, '標準（Smart）', BUILT_IN_DESCRIPTION, textSettings('smart')),
    builtIn(BUILT_IN_WORD_ID, '単語単位', BUILT_IN_DESCRIPTION, textSettings('word')),
    builtIn(BUILT_IN_CHARACTER_ID, '文字単位', BUILT_IN_DESCRIPTION, textSettings('character')),
    builtIn(BUILT_IN_EXACT_ID, '完全一致', RUNTIME_DESCRIPTION, textSettings('line')),
    builtIn(
      BUILT_IN_IGNORE_WHITESPACE_ID,
      '空白を無視',
      RUNTIME_DESCRIPTION,
      textSettings('line', 'all'),
    ),
  ];
}

const BUILT_IN_IDS: ReadonlySet<string> = new Set(builtInProfiles().map((profile) => profile.id));

export function isBuiltInProfileId(id: string): boolean {
  return BUILT_IN_IDS.has(id);
}

export function builtInProfile(id: string): ComparisonProfile | null {
  return builtInProfiles().find((profile) => profile.id === id) ?? null;
}
