import { describe, expect, it } from 'vitest';
import { createResultsStore } from '../model/resultsStore';
import { NOTHING_HEARD, hearResults, resultsAnnouncement } from './resultsAnnouncements';

describe('what the window says of a tab’s results', () => {
  it('says the counts once a comparison has published them, then each move between changes', () => {
    const store = createResultsStore();
    const view = {};
    let heard = NOTHING_HEARD;
    const said: (string | null)[] = [];
    const listen = () => {
      const now = hearResults(store);
      said.push(resultsAnnouncement(heard, now));
      heard = now;
    };
    store.subscribe(listen);
    store.publish('navigation', view, { count: 4, activeIndex: 0, unit: '差分' });
    store.publish('navigation', view, { count: 4, activeIndex: 1, unit: '差分' });
    store.publish('navigation', view, { count: 4, activeIndex: 0, unit: '差分' });
    // Options that change the result say the new counts.
    store.publish('navigation', view, { count: 2, activeIndex: 0, unit: '差分' });
    store.publish('navigation', view, { count: 0, activeIndex: -1, unit: '差分' });
    expect(said).toEqual([
      '比較が完了しました: 4 差分',
      '2 / 4 差分',
      '1 / 4 差分',
      '比較が完了しました: 2 差分',
      '比較が完了しました: 差分なし',
    ]);
  });

  it.each([
    [{ added: 0, removed: 0, modified: 2, unit: 'セル', text: '2 / 6 セル差分' }, '2 / 6 セル差分'],
    [{ added: 1, removed: 1, modified: 1, unit: 'ファイル' }, '変更 1・追加 1・削除 1 ファイル'],
    [{ unit: '画像' }, null],
  ])('reads a summary %o as %s', (summary, counts) => {
    const store = createResultsStore();
    store.publish('summary', {}, summary);
    expect(resultsAnnouncement(NOTHING_HEARD, hearResults(store))).toBe(
      counts === null ? null : `比較が完了しました: ${counts}`,
    );
  });

  it('says nothing when the store empties or nothing changed', () => {
    const store = createResultsStore();
    const view = {};
    store.publish('navigation', view, { count: 3, activeIndex: 1, unit: '差分' });
    const before = hearResults(store);
    expect(resultsAnnouncement(before, hearResults(store))).toBeNull();
    store.release('navigation', view);
    expect(resultsAnnouncement(before, hearResults(store))).toBeNull();
  });
});
