import { describe, expect, it, vi } from 'vitest';
import {
  createProtectedDataNotices,
  PROFILES_STORE,
  protectedDataNotice,
  SESSION_STORE,
} from './protectedData';

describe('notices of data a store protects', () => {
  it('holds reports until notices can show, then tells once per store and window', () => {
    const warning = vi.fn();
    const protectedData = createProtectedDataNotices({ warning });
    protectedData.report(SESSION_STORE, 'newer');
    protectedData.report(SESSION_STORE, 'unreadable');
    expect(warning).not.toHaveBeenCalled();
    protectedData.ready();
    expect(warning).toHaveBeenCalledTimes(1);
    protectedData.report(PROFILES_STORE, 'unreadable');
    protectedData.report(SESSION_STORE, 'unreadable');
    expect(warning.mock.calls.map((c) => c[0])).toEqual([
      '前回のセッションを読み込めませんでした',
      '保存済みのプロファイルを読み込めませんでした',
    ]);
  });

  it('says why, that the data is kept, what is lost and how to save again', () => {
    const { description } = protectedDataNotice(SESSION_STORE, 'newer');
    expect(description).toContain('新しいバージョン');
    expect(description).toContain('上書きせず');
    expect(description).toContain('再起動すると復元されません');
    expect(description).toContain('比較をクリア');
    expect(protectedDataNotice(PROFILES_STORE, 'unreadable').description).toContain(
      '読み取れません',
    );
  });
});
