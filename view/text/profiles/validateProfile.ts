import {
  parseComparisonProfile,
  type ComparisonProfile,
  type ComparisonSettings,
  type ContractIssue,
} from '../../contract';
import { compileProjection } from '../projection/compileRules';

// Validation of a profile wherever one enters: the store, the profile file and
// every profile run. It reports every broken record rule; rules that do not
// compile raise the projection's own errors.

const NAME_MESSAGE = 'プロファイル名を 1〜512 文字で入力してください。';
const PATTERN_MESSAGE = '無視ルールの正規表現とフラグを確認してください。';
const RULE_MESSAGE = '正規化ルールの入力・置換内容を確認してください。';
const OTHER_MESSAGE = 'プロファイルの形式または設定が正しくありません。';

/** What the user reads for a list of issues: decided by the first one. */
export function profileIssuesMessage(issues: readonly ContractIssue[]): string {
  const first = issues[0]?.path ?? '';
  if (first === 'name') return NAME_MESSAGE;
  if (first.startsWith('settings.ignore.patterns')) return PATTERN_MESSAGE;
  if (first.startsWith('settings.normalizationRules')) return RULE_MESSAGE;
  return OTHER_MESSAGE;
}

export class ProfileValidationError extends Error {
  readonly code = 'PROFILE_INVALID';
  readonly category = 'input';
  readonly retryable = false;

  constructor(readonly issues: readonly ContractIssue[]) {
    super(profileIssuesMessage(issues));
    this.name = 'ProfileValidationError';
  }
}

function repeatedIds(items: readonly { readonly id: string }[]): boolean {
  return new Set(items.map((item) => item.id)).size !== items.length;
}

/** Record rules, a non-blank name and unique rule ids; throws `ProfileValidationError`. */
export function checkProfileRecord(value: unknown): ComparisonProfile {
  const parsed = parseComparisonProfile(value);
  const issues: ContractIssue[] = parsed.ok ? [] : [...parsed.issues];
  if (parsed.ok) {
    const profile = parsed.value;
    if (profile.name.trim() === '') {
      issues.unshift({ path: 'name', message: 'プロファイル名を入力してください。' });
    }
    if (repeatedIds(profile.settings.ignore.patterns)) {
      issues.push({
        path: 'settings.ignore.patterns',
        message: '無視ルールの ID が重複しています。',
      });
    }
    if (repeatedIds(profile.settings.normalizationRules)) {
      issues.push({
        path: 'settings.normalizationRules',
        message: '正規化ルールの ID が重複しています。',
      });
    }
  }
  if (issues.length > 0) throw new ProfileValidationError(issues);
  return (parsed as { value: ComparisonProfile }).value;
}

/** Every rule, enabled or not, so that a stored profile never holds one that cannot run. */
function everyRule(settings: ComparisonSettings): ComparisonSettings {
  return {
    ...settings,
    ignore: {
      ...settings.ignore,
      patterns: settings.ignore.patterns.map((p) => ({ ...p, enabled: true, scope: 'content' })),
    },
    normalizationRules: settings.normalizationRules.map((rule) => ({ ...rule, enabled: true })),
  };
}

export function validateProfile(value: unknown): ComparisonProfile {
  const profile = checkProfileRecord(value);
  compileProjection(everyRule(profile.settings));
  return profile;
}
