import { EngineError } from '../contract/engineError';
import { canonicalJson, type ComparisonProfile, type ComparisonSettings } from '../contract';
import { compileProjection } from './projection/compileRules';
import { textSettings } from './profiles/builtInProfiles';
import { checkProfileRecord } from './profiles/validateProfile';

// A profile is accepted for a text comparison only when everything it asks
// for is something the text engine does: text as a target, a precision finer
// than lines, content-only ignore rules, and the built-in values for every
// part that text comparisons do not use.

export class TextProfileRejectedError extends EngineError {
  readonly code = 'TEXT_PROFILE_REJECTED';
  readonly category = 'input';
  readonly retryable = false;

  constructor(message: string) {
    super(message);
    this.name = 'TextProfileRejectedError';
  }
}

const FIXED_PARTS = [
  'sensitivity',
  'detectMoves',
  'alignment',
  'spreadsheet',
  'document',
  'output',
  'palette',
  'extensions',
] as const satisfies readonly (keyof ComparisonSettings)[];

export function acceptTextProfile(value: unknown): ComparisonProfile {
  const profile = checkProfileRecord(value);
  const { settings } = profile;
  compileProjection(settings);
  if (!profile.appliesTo.includes('text')) {
    throw new TextProfileRejectedError('テキスト比較用のプロファイルを選択してください。');
  }
  if (settings.precision === 'line') {
    throw new TextProfileRejectedError(
      'このプロファイルの比較粒度を Smart・単語・文字のいずれかに変更してください。',
    );
  }
  const reference = textSettings('smart');
  for (const part of FIXED_PARTS) {
    if (canonicalJson(settings[part]) !== canonicalJson(reference[part])) {
      throw new TextProfileRejectedError(`このテキスト比較で未対応の設定が含まれています: ${part}`);
    }
  }
  if (settings.ignore.patterns.some((pattern) => pattern.enabled && pattern.scope !== 'content')) {
    throw new TextProfileRejectedError(
      'テキスト比較では内容を対象とする無視ルールを指定してください。',
    );
  }
  return profile;
}
