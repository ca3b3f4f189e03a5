// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { builtInProfile, builtInProfiles } from '../profiles/builtInProfiles';
import { ProfileBar, type ProfileBarProps } from './ProfileBar';

afterEach(cleanup);

const word = { ...builtInProfile('builtin-text-word')!, revision: 2 };

function bar(props: Partial<ProfileBarProps> = {}) {
  const all: ProfileBarProps = {
    profiles: [...builtInProfiles().filter((p) => p.id !== word.id), word],
    appliedProfile: null,
    canApply: true,
    validate: () => null,
    onApply: vi.fn(),
    onRerun: vi.fn(),
    onClear: vi.fn(),
    ...props,
  };
  return { ...render(<ProfileBar {...all} />), props: all };
}

describe('ProfileBar', () => {
  it('starts on the smart profile, applies the chosen one and announces it', async () => {
    const { props } = bar();
    const select = screen.getByLabelText('比較プロファイル') as HTMLSelectElement;
    expect(select.value).toBe('builtin-text-smart');
    expect(screen.getByText('プロファイル未適用')).toBeTruthy();
    expect(screen.queryByText('適用中の条件で再比較')).toBeNull();
    expect(screen.queryByText('プロファイルを管理')).toBeNull();

    fireEvent.change(select, { target: { value: 'builtin-text-word' } });
    fireEvent.click(screen.getByText('選択した条件を適用'));
    expect(props.onApply).toHaveBeenCalledWith(word);
    expect(screen.queryByRole('option', { name: '完全一致' })).toBeNull();
    await waitFor(() =>
      expect(screen.getByRole('status').textContent).toBe('「単語単位」の条件で比較しました'),
    );
  });

  it('checks the profile itself unless told otherwise', () => {
    const blank = { ...word, name: '   ' };
    const { props } = bar({ validate: undefined, profiles: [blank], appliedProfile: blank });
    fireEvent.click(screen.getByText('選択した条件を適用'));
    expect(screen.getByRole('alert').textContent).toBe(
      'プロファイル名を 1〜512 文字で入力してください。',
    );
    expect(props.onApply).not.toHaveBeenCalled();
  });

  it('shows the validation message and does not run a profile that fails it', () => {
    const { props } = bar({ validate: () => 'プロファイル名を入力してください。' });
    fireEvent.click(screen.getByText('選択した条件を適用'));
    expect(screen.getByRole('alert').textContent).toBe('プロファイル名を入力してください。');
    expect(props.onApply).not.toHaveBeenCalled();
  });

  it('offers rerun, release and the hashes of the run while a profile is applied', async () => {
    const evidence = {
      profileId: word.id,
      revision: 2,
      resultHash: 'a'.repeat(64),
      settingsHash: 'b'.repeat(64),
      changeCount: 4,
    };
    const onManage = vi.fn();
    const { props } = bar({ appliedProfile: word, evidence, onManage });
    expect(screen.getByText('適用中: 単語単位（版 2）')).toBeTruthy();
    fireEvent.click(screen.getByText('適用中の条件で再比較'));
    expect(props.onRerun).toHaveBeenCalled();
    await waitFor(() =>
      expect(screen.getByText('プロファイルを解除')).toHaveProperty('disabled', false),
    );
    fireEvent.click(screen.getByText('プロファイルを解除'));
    expect(props.onClear).toHaveBeenCalled();
    fireEvent.click(screen.getByText('プロファイルを管理'));
    expect(onManage).toHaveBeenCalled();

    expect(screen.getByText('比較結果の識別情報（変更 4 件）')).toBeTruthy();
    expect(screen.getByText('結果ハッシュ（SHA-256）')).toBeTruthy();
    expect(screen.getByText('a'.repeat(64))).toBeTruthy();
    expect(screen.getByText('b'.repeat(64))).toBeTruthy();
  });

  it('asks to choose again when the applied profile is no longer listed', () => {
    const gone = { ...word, id: 'profile-gone' };
    bar({ appliedProfile: gone });
    expect(screen.getByRole('option', { name: '一覧から選び直してください' })).toBeTruthy();
    expect(screen.getByText('選択した条件を適用')).toHaveProperty('disabled', true);
  });

  it('says when the input cannot take a text profile', () => {
    bar({ canApply: false });
    expect(screen.getByText('この入力形式にはテキストプロファイルを適用できません。')).toBeTruthy();
    expect(screen.getByText('選択した条件を適用')).toHaveProperty('disabled', true);
  });

  it('shows the message of a run that fails', async () => {
    bar({
      onApply: () =>
        Promise.reject(new Error('行の対応付けが上限を超えました。入力を分割してください。')),
    });
    fireEvent.click(screen.getByText('選択した条件を適用'));
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toBe(
        '行の対応付けが上限を超えました。入力を分割してください。',
      ),
    );
  });
});
