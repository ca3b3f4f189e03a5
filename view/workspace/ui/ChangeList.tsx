// The list of changes: the outline the result view publishes, narrowed by
// the filters the review tab shares, with its review marks and stepping.

import { ChevronDown, ChevronRight } from 'lucide-react';
import { useMemo, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import {
  availabilityOf,
  leafMatches,
  leavesOf,
  type DiffStatus,
  type OutlineFilters,
} from '../inspector/outlineFilter';
import { panelStateFor } from '../inspector/panelState';
import { useOutline } from '../inspector/useReviewIdentity';
import type { OutlineEntry, ResultsStore } from '../model/resultsStore';
import { REVIEW_LABELS, REVIEW_STATUSES, type ReviewMap } from '../review/reviewMarks';
import './sidePanels.css';

const DIFF_LABELS: Readonly<Record<DiffStatus, string>> = {
  added: '追加',
  removed: '削除',
  modified: '変更',
  same: '同一',
  moved: '移動',
};
/** Rows drawn at once; the rest come on request, so a list of thousands stays light. */
const PAGE = 400;

function toggle<T>(set: ReadonlySet<T>, value: T): ReadonlySet<T> {
  const next = new Set(set);
  if (next.has(value)) next.delete(value);
  else next.add(value);
  return next;
}

export function useFilters(results: ResultsStore): OutlineFilters {
  const state = panelStateFor(results);
  return useSyncExternalStore(state.subscribeFilters, state.getFilters, state.getFilters);
}

export function useReview(results: ResultsStore) {
  const { review } = panelStateFor(results);
  return useSyncExternalStore(review.subscribe, review.getState, review.getState);
}

export function useNavigator(results: ResultsStore) {
  return useSyncExternalStore(results.subscribe, results.getNavigator, results.getNavigator);
}

interface Row {
  readonly entry: OutlineEntry;
  readonly depth: number;
  readonly group: boolean;
  readonly matches: number;
}

function visibleRows(
  nodes: readonly OutlineEntry[],
  filters: OutlineFilters,
  reviews: ReviewMap,
  collapsed: ReadonlySet<string>,
  expanded: ReadonlySet<string>,
): { rows: Row[]; total: number } {
  const rows: Row[] = [];
  let total = 0;
  const walk = (
    entries: readonly OutlineEntry[],
    ancestors: OutlineEntry[],
    depth: number,
  ): number => {
    let count = 0;
    for (const entry of entries) {
      if (entry.children && entry.children.length > 0) {
        const index = rows.length;
        rows.push({ entry, depth, group: true, matches: 0 });
        const open = expanded.has(entry.id) || !collapsed.has(entry.id);
        const before = rows.length;
        const inside = walk(entry.children, [...ancestors, entry], depth + 1);
        if (!open) rows.length = before;
        if (inside === 0) rows.splice(index, rows.length - index);
        else rows[index] = { entry, depth, group: true, matches: inside };
        count += inside;
      } else if (leafMatches({ entry, ancestors }, filters, reviews)) {
        rows.push({ entry, depth, group: false, matches: 1 });
        count += 1;
        total += 1;
      }
    }
    return count;
  };
  walk(nodes, [], 0);
  return { rows, total };
}

export function ChangeList({ results }: { results: ResultsStore }) {
  const outline = useOutline(results);
  const navigation = useSyncExternalStore(
    results.subscribe,
    () => results.get('navigation'),
    () => results.get('navigation'),
  );
  const filters = useFilters(results);
  const review = useReview(results);
  const navigator = useNavigator(results);
  const state = panelStateFor(results);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const [limit, setLimit] = useState(PAGE);
  const nodes = useMemo(() => outline?.value.nodes ?? outline?.value.items ?? [], [outline]);
  const { rows, total } = useMemo(
    () => visibleRows(nodes, filters, review.marks, collapsed, navigator.expandedIds),
    [nodes, filters, review.marks, collapsed, navigator.expandedIds],
  );
  const leafCount = useMemo(() => leavesOf(nodes).length, [nodes]);
  // Moved blocks, each counted once although it shows at two places.
  const movedCount = useMemo(() => {
    const blocks = new Set<number>();
    for (const { entry } of leavesOf(nodes)) {
      for (const b of (entry as { movedBlocks?: readonly number[] }).movedBlocks ?? [])
        blocks.add(b);
    }
    return blocks.size;
  }, [nodes]);
  const hasAvailability = useMemo(
    () => leavesOf(nodes).some((l) => availabilityOf(l.entry) !== 'compared'),
    [nodes],
  );
  const nav = navigation?.value as
    { count?: number; activeIndex?: number; unit?: string } | undefined;
  const activeId = outline?.value.activeId ?? null;
  const selectedId = navigator.selectedId ?? activeId;
  // The list is one stop of the keyboard: the item last focused, else the
  // chosen one, else the first; the arrow keys move among the items.
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const shownIds = rows.slice(0, limit).map((r) => r.entry.id);
  const stopId =
    [focusedId, selectedId].find((id) => id !== null && shownIds.includes(id)) ??
    shownIds[0] ??
    null;
  const moveAmongItems = (event: KeyboardEvent<HTMLUListElement>) => {
    const items = [...event.currentTarget.querySelectorAll<HTMLElement>('.change-item')];
    const at = items.indexOf(document.activeElement as HTMLElement);
    if (at < 0) return;
    const next =
      event.key === 'ArrowDown'
        ? Math.min(items.length - 1, at + 1)
        : event.key === 'ArrowUp'
          ? Math.max(0, at - 1)
          : event.key === 'Home'
            ? 0
            : event.key === 'End'
              ? items.length - 1
              : null;
    if (next === null) return;
    event.preventDefault();
    items[next]!.focus();
  };

  return (
    <aside className="change-list" aria-label="変更一覧">
      <div className="side-panel-heading">
        <h2>変更一覧</h2>
        <span className="side-panel-count">
          {outline ? `${total} / ${leafCount} ${outline.value.unit}` : ''}
        </span>
      </div>
      {nav && typeof nav.count === 'number' && (
        <div className="change-list-steps">
          <button
            type="button"
            className="ghost-button"
            onClick={() => results.step('previous')}
            disabled={nav.count === 0}
          >
            前へ
          </button>
          <span>
            {nav.count === 0
              ? '変更なし'
              : `${(nav.activeIndex ?? -1) + 1 || '–'} / ${nav.count} ${nav.unit ?? ''}`}
          </span>
          <button
            type="button"
            className="ghost-button"
            onClick={() => results.step('next')}
            disabled={nav.count === 0}
          >
            次へ
          </button>
        </div>
      )}
      <input
        type="search"
        className="side-panel-search"
        placeholder="変更を検索"
        aria-label="変更を検索"
        value={filters.query}
        onChange={(e) => {
          const query = e.target.value;
          state.setFilters((f) => ({ ...f, query }));
          setLimit(PAGE);
        }}
      />
      <div className="filter-chips" role="group" aria-label="差分の種類">
        {(['added', 'removed', 'modified'] as const).map((status) => (
          <button
            key={status}
            type="button"
            className={`filter-chip status-${status}`}
            aria-pressed={filters.diffStatuses.has(status)}
            onClick={() =>
              state.setFilters((f) => ({ ...f, diffStatuses: toggle(f.diffStatuses, status) }))
            }
          >
            {DIFF_LABELS[status]}
          </button>
        ))}
        {movedCount > 0 && (
          <button
            type="button"
            className="filter-chip status-moved"
            aria-pressed={filters.diffStatuses.has('moved')}
            onClick={() =>
              state.setFilters((f) => ({ ...f, diffStatuses: toggle(f.diffStatuses, 'moved') }))
            }
          >
            {DIFF_LABELS.moved} {movedCount}
          </button>
        )}
        <select
          aria-label="確認状態で絞り込む"
          value={filters.reviewStatuses.size === 1 ? [...filters.reviewStatuses][0] : ''}
          onChange={(e) => {
            const value = e.target.value as (typeof REVIEW_STATUSES)[number] | '';
            state.setFilters((f) => ({ ...f, reviewStatuses: new Set(value ? [value] : []) }));
          }}
        >
          <option value="">すべての確認状態</option>
          {REVIEW_STATUSES.map((s) => (
            <option key={s} value={s}>
              {REVIEW_LABELS[s]}
            </option>
          ))}
        </select>
        {hasAvailability && (
          <button
            type="button"
            className="filter-chip"
            aria-pressed={filters.availabilities.size > 0}
            onClick={() =>
              state.setFilters((f) => ({
                ...f,
                availabilities:
                  f.availabilities.size > 0
                    ? new Set()
                    : new Set(['failed', 'unchecked', 'partial']),
              }))
            }
          >
            未比較・失敗
          </button>
        )}
      </div>
      {outline?.value.note && <p className="side-panel-note">{outline.value.note}</p>}
      {!outline ? (
        <p className="side-panel-empty">この表示には変更一覧がありません。</p>
      ) : rows.length === 0 ? (
        <p className="side-panel-empty">
          {leafCount === 0 ? '変更はありません。' : '条件に一致する項目はありません。'}
        </p>
      ) : (
        <ul className="change-list-items" role="list" onKeyDown={moveAmongItems}>
          {rows.slice(0, limit).map(({ entry, depth, group, matches }) => {
            const mark = review.marks.get(entry.id);
            const open = navigator.expandedIds.has(entry.id) || !collapsed.has(entry.id);
            return (
              <li key={entry.id}>
                <button
                  type="button"
                  className={`change-item${entry.id === selectedId ? ' selected' : ''}${group ? ' group' : ''}`}
                  style={{ paddingLeft: 8 + depth * 14 }}
                  aria-current={entry.id === selectedId ? 'true' : undefined}
                  tabIndex={entry.id === stopId ? 0 : -1}
                  onFocus={() => setFocusedId(entry.id)}
                  aria-expanded={group ? open : undefined}
                  data-item-id={entry.id}
                  onClick={() => {
                    if (group) setCollapsed((c) => toggle(c, entry.id));
                    results.goToItem(entry.id);
                  }}
                >
                  {group &&
                    (open ? (
                      <ChevronDown size={13} aria-hidden />
                    ) : (
                      <ChevronRight size={13} aria-hidden />
                    ))}
                  {!group && (
                    <span className={`change-dot status-${entry.status ?? 'same'}`} aria-hidden />
                  )}
                  <span className="change-label">{entry.label}</span>
                  {entry.detail && <span className="change-detail">{entry.detail}</span>}
                  {group && <span className="change-detail">{matches}</span>}
                  {mark && mark.status !== 'unreviewed' && (
                    <span className={`review-badge review-${mark.status}`}>
                      {REVIEW_LABELS[mark.status]}
                    </span>
                  )}
                </button>
              </li>
            );
          })}
          {rows.length > limit && (
            <li>
              <button
                type="button"
                className="ghost-button"
                onClick={() => setLimit((l) => l + PAGE)}
              >
                さらに表示（残り {rows.length - limit} 件）
              </button>
            </li>
          )}
        </ul>
      )}
    </aside>
  );
}
