// Texts and choices of the profile bar ("比較条件") of a text comparison.

import type { ComparisonProfile } from '../../contract/profile';
import { BUILT_IN_SMART_ID } from '../profiles/builtInProfiles';

export const DEFAULT_TEXT_PROFILE_ID = BUILT_IN_SMART_ID;

export const PROFILE_BAR_TITLE = '比較条件';
export const PROFILE_SELECT_LABEL = '比較プロファイル';
export const PROFILE_UNKNOWN_ENTRY = '一覧から選び直してください';
export const PROFILE_APPLY = '選択した条件を適用';
export const PROFILE_RERUN = '適用中の条件で再比較';
export const PROFILE_CLEAR = 'プロファイルを解除';
export const PROFILE_MANAGE = 'プロファイルを管理';
export const PROFILE_NOT_APPLIED = 'プロファイル未適用';
export const PROFILE_NOT_APPLICABLE = 'この入力形式にはテキストプロファイルを適用できません。';
export const EVIDENCE_EXPLANATION =
  '同じ入力・比較条件・エンジンから同じ結果が得られたことを確認できます。';
export const RESULT_HASH_LABEL = '結果ハッシュ（SHA-256）';
export const SETTINGS_HASH_LABEL = '設定ハッシュ（SHA-256）';

/**
 * Profiles a text comparison can run with. Line-precision profiles describe
 * the plain line comparison and are refused by a profile run, so offering
 * them would only lead to an error.
 */
export function textProfiles(profiles: readonly ComparisonProfile[]): ComparisonProfile[] {
  return profiles.filter(
    (profile) => profile.appliesTo.includes('text') && profile.settings.precision !== 'line',
  );
}

export function profileStatusText(
  applied: Pick<ComparisonProfile, 'name' | 'revision'> | null,
  canApply: boolean,
): string {
  if (!canApply) return PROFILE_NOT_APPLICABLE;
  if (applied === null) return PROFILE_NOT_APPLIED;
  return `適用中: ${applied.name}（版 ${applied.revision}）`;
}

export function profileAppliedAnnouncement(name: string): string {
  return `「${name}」の条件で比較しました`;
}

export function evidenceSummaryText(changeCount: number): string {
  return `比較結果の識別情報（変更 ${changeCount} 件）`;
}
