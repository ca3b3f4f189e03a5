import type { ComparisonProfile, ContractIssue } from '../../contract';
import { parseComparisonProfile } from '../../contract';
import { validateProfile } from './validateProfile';

// The JSON file in which profiles travel between installations. A file holds
// the record below or, for convenience, one bare profile object.

export const PROFILE_FILE_FORMAT = 'kelvorin.comparison-profiles';
export const PROFILE_FILE_MEDIA_TYPE = 'application/json;charset=utf-8';
export const MAX_PROFILE_FILE_BYTES = 2000000;
export const MAX_FILE_PROFILES = 100;

export class ProfileFileError extends Error {
  readonly code = 'PROFILE_FILE_INVALID';
  readonly category = 'input';
  readonly retryable = false;

  constructor(message: string) {
    super(message);
    this.name = 'ProfileFileError';
  }
}

const SIZE_MESSAGE = 'プロファイル JSON は 2 MB 以内にしてください。';
const SHAPE_MESSAGE = 'プロファイル JSON の形式が正しくありません。';
const UNKNOWN_FIELD_MESSAGE =
  '未知のフィールドが含まれています。対応する版の JSON を使用してください。拡張情報は extensions 内に指定します。';
const COUNT_MESSAGE = `プロファイルは 1〜${MAX_FILE_PROFILES} 件で指定してください。`;
const REPEATED_ID_MESSAGE =
  'ファイル内のプロファイル ID が重複しています。元のファイルを確認してください。';
// The contract's wording for a key that a closed record does not define.
const CONTRACT_UNKNOWN_KEY = '定義されていないキーは指定できません';

const FILE_KEYS = new Set(['format', 'schemaVersion', 'profiles']);

export function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

export function profileFileName(count: number): string {
  return count === 1 ? 'kelvorin-profile.json' : 'kelvorin-profiles.json';
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function hasUnknownKey(issues: readonly ContractIssue[]): boolean {
  return issues.some((issue) => issue.message === CONTRACT_UNKNOWN_KEY);
}

function checkCountAndIds(profiles: readonly { readonly id?: unknown }[]): void {
  if (profiles.length < 1 || profiles.length > MAX_FILE_PROFILES) {
    throw new ProfileFileError(COUNT_MESSAGE);
  }
  const ids = profiles.map((profile) => profile.id);
  if (new Set(ids).size !== ids.length) throw new ProfileFileError(REPEATED_ID_MESSAGE);
}

export function readProfileFile(fileText: string): ComparisonProfile[] {
  if (utf8Length(fileText) > MAX_PROFILE_FILE_BYTES) throw new ProfileFileError(SIZE_MESSAGE);
  const text = fileText.startsWith('\ufeff') ? fileText.slice(1) : fileText;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new ProfileFileError('JSON を読み取れません。ファイルの内容を確認してください。');
  }
  if (!isObject(value)) throw new ProfileFileError(SHAPE_MESSAGE);
  if (value.schemaVersion !== 1) {
    throw new ProfileFileError('このプロファイルの schema 版には対応していません（対応版: 1）。');
  }
  let entries: unknown[];
  if (Object.hasOwn(value, 'profiles')) {
    if (Object.keys(value).some((key) => !FILE_KEYS.has(key))) {
      throw new ProfileFileError(UNKNOWN_FIELD_MESSAGE);
    }
    if (value.format !== PROFILE_FILE_FORMAT || !Array.isArray(value.profiles)) {
      throw new ProfileFileError(SHAPE_MESSAGE);
    }
    entries = value.profiles;
  } else {
    entries = [value];
  }
  for (const entry of entries) {
    const parsed = parseComparisonProfile(entry);
    if (!parsed.ok && hasUnknownKey(parsed.issues))
      throw new ProfileFileError(UNKNOWN_FIELD_MESSAGE);
  }
  checkCountAndIds(entries.map((entry) => (isObject(entry) ? entry : {})));
  return entries.map((entry) => validateProfile(entry));
}

export function writeProfileFile(profiles: readonly ComparisonProfile[]): string {
  checkCountAndIds(profiles);
  const checked = profiles.map((profile) => validateProfile(profile));
  const text = `${JSON.stringify(
    { format: PROFILE_FILE_FORMAT, schemaVersion: 1, profiles: checked },
    null,
    2,
  )}\n`;
  if (utf8Length(text) > MAX_PROFILE_FILE_BYTES) throw new ProfileFileError(SIZE_MESSAGE);
  return text;
}
