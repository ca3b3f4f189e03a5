// The diff screen's list of changes, read from its row source a page at a
// time: a result of a million changes lists its first page at once and the
// next ones as the reader asks for them.

import { useEffect, useState } from 'react';
import type { ChangeEntry, RowSource } from './rowSource';

/** The button that shows the list beside the panes, and the list's own name. */
export const CHANGE_LIST_BUTTON = '変更一覧を画面に表示';
export const CHANGE_LIST_REGION = '変更一覧';

/** Changes read per page. */
export const CHANGE_PAGE = 200;

const STATUS_LABEL: Readonly<Record<ChangeEntry['status'], string>> = {
  added: '追加',
  removed: '削除',
  modified: '変更',
};

export interface ScreenChangeListProps {
  readonly source: RowSource;
  /** Ordinal of the change the reader is on, or -1. */
  readonly activeOrdinal: number;
  readonly onGo: (entry: ChangeEntry) => void;
}

interface Loaded {
  readonly source: RowSource;
  readonly entries: readonly ChangeEntry[];
  readonly total: number;
  readonly error: string | null;
}

function lineText(entry: ChangeEntry): string {
  const left = entry.leftLine === null ? '' : `左 ${entry.leftLine}`;
  const right = entry.rightLine === null ? '' : `右 ${entry.rightLine}`;
  return [left, right].filter((part) => part !== '').join(' / ');
}

export function ScreenChangeList({ source, activeOrdinal, onGo }: ScreenChangeListProps) {
  const [loaded, setLoaded] = useState<Loaded>({ source, entries: [], total: -1, error: null });
  const [want, setWant] = useState({ source, count: CHANGE_PAGE });
  const current =
    loaded.source === source ? loaded : { source, entries: [], total: -1, error: null };
  const wanted = want.source === source ? want.count : CHANGE_PAGE;
  const have = current.entries.length;

  useEffect(() => {
    if (source.lacks.changeList !== undefined) return;
    if (current.total !== -1 && (have >= wanted || have >= current.total)) return;
    let live = true;
    source
      .changes(have, Math.min(CHANGE_PAGE, wanted - have))
      .then((page) => {
        if (!live) return;
        setLoaded((l) => {
          const base = l.source === source ? l.entries : [];
          if (base.length !== page.start) return l;
          return { source, entries: [...base, ...page.entries], total: page.total, error: null };
        });
      })
      .catch((error: unknown) => {
        if (!live) return;
        const message = error instanceof Error ? error.message : String(error);
        setLoaded({ source, entries: current.entries, total: current.total, error: message });
      });
    return () => {
      live = false;
    };
    // current.entries is read through `have`; its identity changes every page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [source, have, wanted, current.total]);

  if (source.lacks.changeList !== undefined) {
    return (
      <div className="kv-screen-changes" role="region" aria-label={CHANGE_LIST_REGION}>
        <p className="kv-screen-changes-note">{source.lacks.changeList}</p>
      </div>
    );
  }
  return (
    <div className="kv-screen-changes" role="region" aria-label={CHANGE_LIST_REGION}>
      <p className="kv-screen-changes-note" aria-live="polite">
        {current.error !== null
          ? `変更一覧を読み込めませんでした: ${current.error}`
          : current.total === -1
            ? '変更一覧を読み込んでいます…'
            : current.total === 0
              ? '変更はありません。'
              : `${current.total.toLocaleString('ja-JP')} 件の変更`}
      </p>
      <ul className="kv-screen-changes-items">
        {current.entries.map((entry) => (
          <li key={entry.ordinal}>
            <button
              type="button"
              className={`kv-screen-change kv-screen-change--${entry.status}`}
              aria-current={entry.ordinal === activeOrdinal ? 'true' : undefined}
              data-change={entry.ordinal}
              onClick={() => onGo(entry)}
            >
              <span className="kv-screen-change-status">{STATUS_LABEL[entry.status]}</span>
              <span className="kv-screen-change-label">{entry.label}</span>
              <span className="kv-screen-change-lines">
                {lineText(entry)}
                {entry.count > 1 ? `（${entry.count.toLocaleString('ja-JP')} 行）` : ''}
              </span>
            </button>
          </li>
        ))}
      </ul>
      {current.total > have && (
        <button
          type="button"
          className="ghost-button kv-screen-changes-more"
          onClick={() => setWant({ source, count: have + CHANGE_PAGE })}
        >
          さらに表示（残り {(current.total - have).toLocaleString('ja-JP')} 件）
        </button>
      )}
    </div>
  );
}
