// The review tab: how many items stand at each status, the selected item
// with its status and note, stepping to the next unreviewed item, a bulk
// change of everything the filters match, and undo.

import { useMemo, useState } from 'react';
import {
  countLeaves,
  leavesOf,
  locationValue,
  matchingLeaves,
  nextUnreviewed,
} from '../inspector/outlineFilter';
import { panelStateFor } from '../inspector/panelState';
import { useOutline } from '../inspector/useReviewIdentity';
import type { OutlineEntry, ResultsStore } from '../model/resultsStore';
import {
  MAX_NOTE,
  REVIEW_CHECKING,
  REVIEW_LABELS,
  REVIEW_STATUSES,
  type ReviewStatus,
} from '../review/reviewMarks';
import { useFilters, useNavigator, useReview } from './ChangeList';
import { useController } from './workspaceContext';

const LOCATION_LABELS: Readonly<Record<string, string>> = {
  cell: 'セル',
  page: 'ページ',
  line: '行',
};

function findEntry(nodes: readonly OutlineEntry[], id: string | null): OutlineEntry | null {
  if (id === null) return null;
  for (const node of nodes) {
    if (node.id === id) return node;
    const below = findEntry(node.children ?? [], id);
    if (below) return below;
  }
  return null;
}

function locationText(entry: OutlineEntry): string | null {
  const value = locationValue(entry);
  if (value === '') return null;
  const type = (entry.location as { type?: string } | undefined)?.type ?? '';
  return `${LOCATION_LABELS[type] ?? '場所'} ${value}`;
}

export function ReviewTab({ results }: { results: ResultsStore }) {
  const { notices } = useController();
  const outline = useOutline(results);
  const filters = useFilters(results);
  const review = useReview(results);
  const navigator = useNavigator(results);
  const { review: marks } = panelStateFor(results);
  const nodes = useMemo(() => outline?.value.nodes ?? outline?.value.items ?? [], [outline]);
  const leaves = useMemo(
    () => matchingLeaves(nodes, filters, review.marks),
    [nodes, filters, review.marks],
  );
  const all = useMemo(() => leavesOf(nodes), [nodes]);
  const counts = useMemo(() => {
    const byStatus = Object.fromEntries(REVIEW_STATUSES.map((s) => [s, 0])) as Record<
      ReviewStatus,
      number
    >;
    for (const { entry } of all) byStatus[review.marks.get(entry.id)?.status ?? 'unreviewed'] += 1;
    return byStatus;
  }, [all, review.marks]);
  const summary = countLeaves(leaves, review.marks);
  const selectedId = navigator.selectedId ?? outline?.value.activeId ?? null;
  const selected = findEntry(nodes, selectedId);
  const [bulkStatus, setBulkStatus] = useState<ReviewStatus>('reviewed');
  // A confirmation is given for one list, filter and result; it lapses when they change.
  const revision = outline?.value.revision;
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const scope = useMemo(() => ({}), [nodes, filters, revision]);
  const [confirmedScope, setConfirmedScope] = useState<object | null>(null);
  const confirming = confirmedScope === scope;
  const setConfirming = (on: boolean) => setConfirmedScope(on ? scope : null);

  if (all.length === 0) {
    return (
      <section className="inspector-section" aria-label="比較のレビュー">
        <h3>比較のレビュー</h3>
        <p className="side-panel-empty">この表示にはレビューできる比較項目がありません。</p>
      </section>
    );
  }
  const selectedMark = selected ? review.marks.get(selected.id) : undefined;
  const isGroup = !!selected?.children && selected.children.length > 0;

  return (
    <section className="inspector-section" aria-label="比較のレビュー">
      <h3>比較のレビュー</h3>
      <p className="side-panel-hint">
        確認状態とメモはこの端末に保存されます。コメントの解決やAI要約とは独立しています。
      </p>
      {!review.ready && review.message === null && (
        <p className="side-panel-note">{REVIEW_CHECKING}</p>
      )}
      {review.message && (
        <p className={`side-panel-note${review.writeFailed ? ' danger' : ''}`} role="status">
          {review.message}
        </p>
      )}
      <ul className="review-counts">
        {REVIEW_STATUSES.map((s) => (
          <li key={s} className={`review-${s}`}>
            <span>{REVIEW_LABELS[s]}</span>
            <strong>{counts[s]}</strong>
          </li>
        ))}
      </ul>
      <button
        type="button"
        className="ghost-button"
        onClick={() => {
          const next = nextUnreviewed(leaves, review.marks, selectedId);
          if (next === null) notices.info('表示範囲に未確認の項目はありません');
          else results.goToItem(next);
        }}
      >
        次の未確認へ
      </button>
      <div className="review-selected">
        {!selected ? (
          <p className="side-panel-empty">
            変更一覧から項目を選ぶと、確認状態とメモを編集できます。
          </p>
        ) : (
          <>
            <p className="review-selected-label">{selected.label}</p>
            {locationText(selected) && <p className="side-panel-hint">{locationText(selected)}</p>}
            {selected.detail && <p className="side-panel-hint">{selected.detail}</p>}
            <button
              type="button"
              className="ghost-button"
              onClick={() => {
                const navigable = (selected as { navigable?: boolean }).navigable;
                if (navigable === false) {
                  notices.info(selected.detail || 'この項目には移動できる本文位置がありません');
                } else results.goToItem(selected.id);
              }}
            >
              本文の該当位置へ
            </button>
            {isGroup ? (
              <p className="side-panel-hint">
                配下の項目は一覧で選択するか、下の一括操作で変更できます。
              </p>
            ) : (
              <>
                <label className="field-label">
                  確認状態
                  <select
                    value={selectedMark?.status ?? 'unreviewed'}
                    disabled={!review.ready}
                    onChange={(e) => marks.mark([selected.id], e.target.value as ReviewStatus)}
                  >
                    {REVIEW_STATUSES.map((s) => (
                      <option key={s} value={s}>
                        {REVIEW_LABELS[s]}
                      </option>
                    ))}
                  </select>
                </label>
                <NoteField
                  key={selected.id}
                  note={selectedMark?.note ?? ''}
                  disabled={!review.ready}
                  onSave={(note) =>
                    marks.mark([selected.id], selectedMark?.status ?? 'unreviewed', note)
                  }
                />
              </>
            )}
          </>
        )}
      </div>
      <div className="review-bulk">
        <h4>現在の絞り込み範囲を一括変更</h4>
        <p className="side-panel-hint">
          検索とフィルターに一致する {summary.items} 件が対象です。折りたたみ内の項目も含みます。
        </p>
        <select
          aria-label="一括で設定する確認状態"
          value={bulkStatus}
          onChange={(e) => {
            setBulkStatus(e.target.value as ReviewStatus);
            setConfirming(false);
          }}
        >
          {REVIEW_STATUSES.map((s) => (
            <option key={s} value={s}>
              {REVIEW_LABELS[s]}
            </option>
          ))}
        </select>
        {!confirming ? (
          <button
            type="button"
            className="ghost-button"
            disabled={!review.ready || summary.items === 0}
            onClick={() => setConfirming(true)}
          >
            対象を確認
          </button>
        ) : (
          <div className="review-confirm" role="alertdialog" aria-label="一括変更の確認">
            <p>
              {summary.items} 件を「{REVIEW_LABELS[bulkStatus]}」に変更します。
            </p>
            <button
              type="button"
              className="primary-button"
              onClick={() => {
                marks.mark(
                  leaves.map((l) => l.entry.id),
                  bulkStatus,
                );
                setConfirming(false);
              }}
            >
              この範囲に適用
            </button>
            <button type="button" className="ghost-button" onClick={() => setConfirming(false)}>
              取り消す
            </button>
          </div>
        )}
      </div>
      {review.canUndo && (
        <button type="button" className="ghost-button" onClick={() => marks.undoLast()}>
          レビュー操作を元に戻す
        </button>
      )}
    </section>
  );
}

function NoteField({
  note,
  disabled,
  onSave,
}: {
  note: string;
  disabled: boolean;
  onSave: (note: string) => void;
}) {
  const [text, setText] = useState(note);
  return (
    <label className="field-label">
      レビューのメモ
      <textarea
        value={text}
        maxLength={MAX_NOTE}
        disabled={disabled}
        rows={3}
        onChange={(e) => setText(e.target.value)}
        onBlur={() => {
          if (text !== note) onSave(text);
        }}
      />
    </label>
  );
}
