import { describe, expect, it } from 'vitest';
import { profile } from '../../contract/testing/fixtures';
import { builtInProfiles } from '../profiles/builtInProfiles';
import {
  evidenceSummaryText,
  profileAppliedAnnouncement,
  profileStatusText,
  textProfiles,
} from './profileBarModel';

describe('profile bar texts', () => {
  it.each([
    [{ name: '単語単位', revision: 2 }, true, '適用中: 単語単位（版 2）'],
    [null, true, 'プロファイル未適用'],
    [
      { name: '単語単位', revision: 2 },
      false,
      'この入力形式にはテキストプロファイルを適用できません。',
    ],
  ])('status for %j (applicable %s) reads %j', (applied, canApply, text) => {
    expect(profileStatusText(applied, canApply)).toBe(text);
  });

  it('announces a run and counts the changes of its evidence', () => {
    expect(profileAppliedAnnouncement('文字単位')).toBe('「文字単位」の条件で比較しました');
    expect(evidenceSummaryText(3)).toBe('比較結果の識別情報（変更 3 件）');
  });

  it('offers the profiles a text comparison can run with', () => {
    const sheet = { ...profile(), id: 'sheet', appliesTo: ['spreadsheet' as const] };
    expect(textProfiles([...builtInProfiles(), sheet]).map((p) => p.id)).toEqual([
      'builtin-text-smart',
      'builtin-text-word',
      'builtin-text-character',
    ]);
  });
});
