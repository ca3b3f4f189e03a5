// What the window says aloud about the results of the tab on screen: the
// counts once a comparison has produced them, and the position after moving
// to another change. Read from the tab's results store, so every kind of
// comparison that publishes a counter or a summary is heard the same way.

import type { ResultsSlots } from '../model/resultsStore';

/** What was heard of a results store at one moment. */
export interface HeardResults {
  readonly navigationOwner: object | null;
  readonly summaryOwner: object | null;
  readonly count: number | null;
  readonly activeIndex: number | null;
  readonly unit: string;
  readonly summaryText: string | null;
  readonly summaryCounts: { added: number; removed: number; modified: number } | null;
  readonly summaryUnit: string;
}

export const NOTHING_HEARD: HeardResults = {
  navigationOwner: null,
  summaryOwner: null,
  count: null,
  activeIndex: null,
  unit: '',
  summaryText: null,
  summaryCounts: null,
  summaryUnit: '',
};

const numberOr = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;
const textOr = (value: unknown): string | null =>
  typeof value === 'string' && value !== '' ? value : null;

export function hearResults(store: ResultsSlots): HeardResults {
  const navigation = store.get('navigation');
  const summary = store.get('summary');
  const nav = (navigation?.value ?? {}) as Record<string, unknown>;
  const sum = (summary?.value ?? {}) as Record<string, unknown>;
  const added = numberOr(sum.added);
  const removed = numberOr(sum.removed);
  const modified = numberOr(sum.modified);
  return {
    navigationOwner: navigation?.owner ?? null,
    summaryOwner: summary?.owner ?? null,
    count: numberOr(nav.count),
    activeIndex: numberOr(nav.activeIndex),
    unit: textOr(nav.unit) ?? '',
    summaryText: textOr(sum.text),
    summaryCounts:
      added !== null && removed !== null && modified !== null ? { added, removed, modified } : null,
    summaryUnit: textOr(sum.unit) ?? '',
  };
}

function countsText(now: HeardResults): string | null {
  if (now.summaryText !== null) return now.summaryText;
  if (now.count !== null) return now.count === 0 ? '差分なし' : `${now.count} ${now.unit}`.trim();
  if (now.summaryCounts !== null) {
    const { added, removed, modified } = now.summaryCounts;
    return `変更 ${modified}・追加 ${added}・削除 ${removed} ${now.summaryUnit}`.trim();
  }
  return null;
}

/** The sentence for the change from `before` to `now`, or null when nothing is worth saying. */
export function resultsAnnouncement(before: HeardResults, now: HeardResults): string | null {
  const newResults =
    (now.navigationOwner !== null && now.navigationOwner !== before.navigationOwner) ||
    (now.summaryOwner !== null && now.summaryOwner !== before.summaryOwner) ||
    (now.navigationOwner !== null && now.count !== before.count) ||
    (now.summaryOwner !== null &&
      (now.summaryText !== before.summaryText ||
        JSON.stringify(now.summaryCounts) !== JSON.stringify(before.summaryCounts)));
  if (newResults) {
    const counts = countsText(now);
    return counts === null ? null : `比較が完了しました: ${counts}`;
  }
  if (
    now.count !== null &&
    now.count > 0 &&
    now.activeIndex !== null &&
    now.activeIndex >= 0 &&
    now.activeIndex !== before.activeIndex
  ) {
    return `${now.activeIndex + 1} / ${now.count} ${now.unit}`.trim();
  }
  return null;
}
