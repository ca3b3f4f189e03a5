// The folder mode of a tab: both folder selectors, start and cancel, the
// progress, the failure with its retry, the counts, the filterable file list
// with the files left out, and the preview of the chosen pair with the way
// into an ordinary file comparison.

import { FileMinus, FilePlus, FileDiff, FileCheck, FolderOpen } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { describeWorkerFailure, type RetryView } from '../../contract/failureDisplay';
import type { JobError } from '../../contract/job';
import type { WorkerProgress } from '../../contract/workerProtocol';
import { folderFileText } from './folderCompare';
import {
  FILTERS,
  filterCount,
  folderOutline,
  listedEntries,
  PREVIEW_TRUNCATED_NOTE,
  sidePreview,
  skipLegend,
  unreadableAdvice,
  UNREADABLE_TITLE,
} from './folderPresentation';
import {
  READ_FAILED_TITLE,
  type FolderSideName,
  type FolderTabs,
  type FolderTabState,
} from './folderTabs';
import {
  SKIP_LABELS,
  STATUS_LABELS,
  type FolderCompareEntry,
  type FolderComparison,
  type FolderEntryStatus,
  type FolderSkip,
} from './folderTypes';
import { SIDE_READ_FAILED, useKeyedSide, usePairTexts, type SideText } from './usePairTexts';
import type { PickedFile } from './readFolderSide';
import './folder.css';

const STATUS_ICONS: Record<FolderEntryStatus, typeof FileDiff> = {
  different: FileDiff,
  same: FileCheck,
  'left-only': FileMinus,
  'right-only': FilePlus,
};

function FolderPicker({
  side,
  state,
  disabled,
  onPick,
}: {
  side: FolderSideName;
  state: FolderTabState;
  disabled: boolean;
  onPick: (files: PickedFile[]) => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    // The engine hands over every file below the chosen folder for such an input.
    input.current?.setAttribute('webkitdirectory', '');
  }, []);
  const loaded = state[side];
  const label = side === 'left' ? '左フォルダ' : '右フォルダ';
  return (
    <div className="folder-picker">
      <button
        type="button"
        className="folder-picker-button"
        disabled={disabled}
        onClick={() => input.current?.click()}
        aria-label={`${label}を選択`}
      >
        <FolderOpen size={16} aria-hidden="true" />
        <span className="folder-picker-label">{label}</span>
        <span className="folder-picker-name">
          {state.reading[side] ? '読み込み中…' : (loaded?.name ?? 'クリックして選択')}
        </span>
        {loaded && !state.reading[side] && (
          <span className="folder-picker-count">{loaded.entries.length} ファイル</span>
        )}
      </button>
      <input
        ref={input}
        type="file"
        accept="inode/directory"
        multiple
        hidden
        data-side={side}
        onChange={(event) => {
          const files = [...(event.target.files ?? [])].map((file) => ({
            file,
            relativePath: file.webkitRelativePath,
            name: file.name,
          }));
          event.target.value = '';
          if (files.length > 0) onPick(files);
        }}
      />
    </div>
  );
}

function PreviewColumn({
  title,
  entry,
  side,
  content,
}: {
  title: string;
  entry: FolderCompareEntry;
  side: FolderSideName;
  content: SideText;
}) {
  const start = entry.previewStart?.[side] ?? 1;
  if (content.kind === 'loading' || content.kind === 'failed') {
    return (
      <div className="folder-preview-column">
        <h4 className="folder-preview-heading">{title}</h4>
        <p className="folder-preview-absent">
          {content.kind === 'loading' ? '読み込み中…' : SIDE_READ_FAILED}
        </p>
      </div>
    );
  }
  const preview = sidePreview(content.kind === 'text' ? content.text : undefined, side, start);
  return (
    <div className="folder-preview-column">
      <h4 className="folder-preview-heading">{title}</h4>
      {preview.kind === 'absent' ? (
        <p className="folder-preview-absent">{preview.message}</p>
      ) : (
        <>
          <p className="folder-preview-range">{preview.range}</p>
          <pre className="folder-preview-text">
            {preview.text === '' ? '(空ファイル)' : preview.text}
          </pre>
          {preview.truncated && <p className="folder-preview-note">{PREVIEW_TRUNCATED_NOTE}</p>}
        </>
      )}
    </div>
  );
}

/** The comparison job of the tab, as the view reads it. */
export interface FolderJob {
  readonly phase: 'idle' | 'computing' | 'done' | 'failed';
  readonly result: FolderComparison | null;
  readonly progress: WorkerProgress | null;
  readonly error: JobError | null;
  readonly retry: RetryView;
  requestRetry(): void;
}

export interface FolderNotices {
  warning(title: string, options?: { description?: string }): void;
  error(title: string, options?: { description?: string }): void;
}

/** The part of the tab's results store the view publishes to. */
export interface FolderResultsPublisher {
  publish(slot: 'outline' | 'summary', owner: object, value: object, handlers?: object): void;
  release(slot: 'outline' | 'summary', owner: object): void;
}

export interface FolderViewProps {
  readonly tabId: string;
  readonly active: boolean;
  readonly store: FolderTabs;
  readonly state: FolderTabState;
  readonly job: FolderJob;
  /** Stops the running comparison and forgets its result. */
  readonly forgetJob: (reason: 'user' | 'superseded') => void;
  readonly notices: FolderNotices;
  readonly results: FolderResultsPublisher;
  /** Opens the pair as an ordinary file comparison of the tab. */
  readonly openPair: (
    left: { content: string; filename: string },
    right: { content: string; filename: string },
  ) => void;
}

export function FolderView({
  tabId,
  active,
  store,
  state,
  job,
  forgetJob,
  notices,
  results,
  openPair,
}: FolderViewProps) {
  const set = (change: (s: FolderTabState) => FolderTabState) => store.update(tabId, change);
  const computing = job.phase === 'computing';
  const result = job.phase === 'done' ? job.result : null;
  const entries = useMemo(() => result?.entries ?? [], [result]);
  const hasResult = job.phase === 'done';

  const cancel = () => {
    forgetJob('user');
    set((s) => ({ ...s, run: 0 }));
  };
  const pick = async (side: FolderSideName, files: PickedFile[]) => {
    cancel();
    const outcome = await store.readSide(tabId, side, files);
    if (outcome.kind === 'failed') {
      notices.error(READ_FAILED_TITLE, { description: outcome.message });
    } else if (outcome.kind === 'read' && outcome.side.skips.length > 0) {
      notices.warning(`${outcome.side.skips.length} 件のファイルを読み込めませんでした`, {
        description: 'サイズ上限・ファイル数上限・バイナリ・破損ファイルのいずれかに該当します',
      });
    }
  };
  const start = () => {
    forgetJob('superseded');
    set((s) => ({ ...s, run: s.run + 1, filter: 'all', selected: null }));
  };

  // A failure is also announced once, and so are files the comparison could not read.
  const announced = useRef<unknown>(null);
  useEffect(() => {
    if (job.error !== null && job.error !== announced.current) {
      announced.current = job.error;
      notices.error('フォルダ比較に失敗しました', { description: job.error.message });
    }
  }, [job.error, notices]);
  const announcedResult = useRef<unknown>(null);
  useEffect(() => {
    if (result === null || result === announcedResult.current) return;
    announcedResult.current = result;
    const count = result.unreadable.left.length + result.unreadable.right.length;
    if (count > 0) notices.warning(UNREADABLE_TITLE, { description: unreadableAdvice(count) });
  }, [result, notices]);

  const listed = useMemo(
    () => listedEntries(entries, state.filter, state.search),
    [entries, state.filter, state.search],
  );
  const selectedEntry = listed.find((e) => e.name === state.selected) ?? null;
  useEffect(() => {
    if (state.selected !== null && listed.some((e) => e.name === state.selected)) return;
    const first = listed[0]?.name ?? null;
    if (first !== state.selected) store.update(tabId, (s) => ({ ...s, selected: first }));
  }, [listed, state.selected, store, tabId]);

  const leftSkips = state.left?.skips;
  const rightSkips = state.right?.skips;
  const unreadable = result?.unreadable;
  const skips = useMemo(
    () => ({
      left: withUnreadable(leftSkips, unreadable?.left),
      right: withUnreadable(rightSkips, unreadable?.right),
    }),
    [leftSkips, rightSkips, unreadable],
  );
  const skipCount = skips.left.length + skips.right.length;
  const counts = {
    different: filterCount(entries, 'different'),
    same: filterCount(entries, 'same'),
    left: filterCount(entries, 'left-only'),
    right: filterCount(entries, 'right-only'),
  };

  // The side panels' summary and outline, while the mode is on screen.
  const [publisher] = useState(() => ({}));
  const outline = useMemo(
    () => (hasResult ? folderOutline(entries, skips) : []),
    [hasResult, entries, skips],
  );
  useEffect(() => {
    if (!active || !hasResult || entries.length === 0) return;
    results.publish('summary', publisher, {
      added: counts.right,
      removed: counts.left,
      modified: counts.different,
      unit: 'ファイル',
    });
    return () => results.release('summary', publisher);
  }, [
    active,
    hasResult,
    entries.length,
    counts.right,
    counts.left,
    counts.different,
    results,
    publisher,
  ]);
  useEffect(() => {
    if (!active || !hasResult || outline.length === 0) return;
    results.publish(
      'outline',
      publisher,
      {
        unit: 'ファイル',
        nodes: outline,
        revision: revisionOf(entries, skips),
        activeId: state.selected === null ? null : `file:${state.selected}`,
        note: null,
      },
      {
        goToItem: (id: string) => {
          if (!id.startsWith('file:')) return;
          store.update(tabId, (s) => ({ ...s, filter: 'all', search: '', selected: id.slice(5) }));
        },
      },
    );
    return () => results.release('outline', publisher);
  }, [
    active,
    hasResult,
    outline,
    entries,
    skips,
    state.selected,
    results,
    publisher,
    store,
    tabId,
  ]);

  const bothLoaded = state.left !== null && state.right !== null;
  // The rows name their files; the files are the sides' own, read when shown.
  const leftFiles = useKeyedSide(state.left);
  const rightFiles = useKeyedSide(state.right);
  const pairTexts = usePairTexts(selectedEntry, leftFiles, rightFiles);
  const openSelected = async (entry: FolderCompareEntry) => {
    const l = leftFiles.get(entry.name);
    const r = rightFiles.get(entry.name);
    try {
      const [left, right] = await Promise.all([
        l ? folderFileText(l.source) : '',
        r ? folderFileText(r.source) : '',
      ]);
      openPair({ content: left, filename: entry.name }, { content: right, filename: entry.name });
    } catch {
      notices.error('ファイル比較で開けませんでした', {
        description: `${SIDE_READ_FAILED}フォルダを選び直してから比較してください。`,
      });
    }
  };
  const progress = job.progress;
  const failure =
    job.phase === 'failed' && job.error ? describeWorkerFailure(job.error, job.retry) : null;

  return (
    <div className="folder-view">
      <div className="folder-pickers">
        <FolderPicker
          side="left"
          state={state}
          disabled={state.reading.left}
          onPick={(f) => void pick('left', f)}
        />
        <div className="folder-actions">
          <button
            type="button"
            className="primary-button"
            disabled={!bothLoaded || computing}
            onClick={start}
          >
            {computing ? '比較中...' : hasResult ? '再比較' : '比較開始'}
          </button>
          {computing && (
            <button type="button" aria-label="比較をキャンセル" onClick={cancel}>
              キャンセル
            </button>
          )}
        </div>
        <FolderPicker
          side="right"
          state={state}
          disabled={state.reading.right}
          onPick={(f) => void pick('right', f)}
        />
      </div>

      {computing && (
        <div className="folder-progress" role="status" aria-live="polite">
          <span>
            比較中…{' '}
            {progress === null
              ? '準備中'
              : `${progress.completedUnits ?? 0} / ${progress.totalUnits ? progress.totalUnits : '?'}`}
          </span>
          <div className="folder-progress-bar">
            <div
              className="folder-progress-fill"
              style={{
                width: `${
                  progress?.totalUnits
                    ? Math.min(
                        100,
                        Math.round(((progress.completedUnits ?? 0) / progress.totalUnits) * 100),
                      )
                    : 10
                }%`,
              }}
            />
          </div>
        </div>
      )}

      {failure && job.error && (
        <section className="worker-failure" role="alert">
          <h2 className="worker-failure__title">フォルダ比較に失敗しました</h2>
          <button
            type="button"
            className="worker-failure__retry"
            aria-label="フォルダ比較を再試行"
            disabled={!failure.retryEnabled || !bothLoaded}
            onClick={job.requestRetry}
          >
            {failure.retryEnabled ? '再試行' : '再試行不可'}
          </button>
          <p className="worker-failure__message">{job.error.message}</p>
          <p className="worker-failure__meta">
            {failure.stageLine} · <code>{failure.code}</code>
          </p>
          <p className="worker-failure__attempt">{failure.attemptLine}</p>
        </section>
      )}

      {hasResult && (
        <p className="folder-counts">
          {`対象 ${entries.length} / 除外 ${skipCount} · ${counts.different} 差分 · ${counts.same} 同一 · ${counts.left} 左のみ · ${counts.right} 右のみ`}
        </p>
      )}

      <div className="folder-body">
        <section className="folder-list-pane" aria-label="ファイル一覧">
          <p className="folder-kicker">左ペイン</p>
          <h3 className="folder-pane-title">
            ファイル一覧 <span className="folder-listed">{listed.length} 件を表示</span>
          </h3>
          <input
            type="search"
            className="folder-search"
            placeholder="ファイル名・パスで検索"
            aria-label="フォルダ内ファイル検索"
            value={state.search}
            onChange={(event) => set((s) => ({ ...s, search: event.target.value }))}
          />
          <div className="folder-filters" role="group" aria-label="フォルダ比較フィルタ">
            {FILTERS.map((f) => (
              <button
                key={f.id}
                type="button"
                aria-pressed={state.filter === f.id}
                onClick={() => set((s) => ({ ...s, filter: f.id }))}
              >
                {f.label} {filterCount(entries, f.id)}
              </button>
            ))}
          </div>
          <FolderList
            entries={listed}
            hasResult={hasResult}
            selected={state.selected}
            onSelect={(name) => set((s) => ({ ...s, selected: name }))}
            initialTop={state.listTop}
            onScrolled={(listTop) => set((s) => (s.listTop === listTop ? s : { ...s, listTop }))}
          />
          {skipCount > 0 && (
            <div className="folder-skips">
              <button
                type="button"
                aria-expanded={state.skipsOpen}
                onClick={() => set((s) => ({ ...s, skipsOpen: !s.skipsOpen }))}
              >
                読み込めなかったファイル ({skipCount})
              </button>
              {state.skipsOpen && (
                <>
                  <p className="folder-skip-legend">
                    {skipLegend([...skips.left, ...skips.right])
                      .map((r) => SKIP_LABELS[r])
                      .join(' · ')}
                  </p>
                  <ul className="folder-skip-list">
                    {(['left', 'right'] as const).flatMap((side) =>
                      skips[side].map((skip) => (
                        <li key={`${side}:${skip.path}`}>
                          <span className="folder-skip-side">{side === 'left' ? '左' : '右'}</span>
                          <span className="folder-skip-reason">{SKIP_LABELS[skip.reason]}</span>
                          <span className="folder-skip-path">{skip.path}</span>
                        </li>
                      )),
                    )}
                  </ul>
                </>
              )}
            </div>
          )}
        </section>

        <section className="folder-preview-pane" aria-label="プレビュー">
          {selectedEntry ? (
            <>
              <p className="folder-kicker">右ペイン</p>
              <h3 className="folder-pane-title">{selectedEntry.name}</h3>
              <p className="folder-preview-status">
                {STATUS_LABELS[selectedEntry.status]}
                {selectedEntry.stats &&
                  ` · ${selectedEntry.stats.modified} 変更 · ${selectedEntry.stats.added} 追加 · ${selectedEntry.stats.removed} 削除`}
              </p>
              {(selectedEntry.status === 'different' || selectedEntry.status === 'same') && (
                <button
                  type="button"
                  className="primary-button"
                  onClick={() => void openSelected(selectedEntry)}
                >
                  ファイル比較で開く
                </button>
              )}
              <div className="folder-preview-columns">
                <PreviewColumn
                  title={`左フォルダ ${state.left?.name ?? '左'}`}
                  entry={selectedEntry}
                  side="left"
                  content={pairTexts.left}
                />
                <PreviewColumn
                  title={`右フォルダ ${state.right?.name ?? '右'}`}
                  entry={selectedEntry}
                  side="right"
                  content={pairTexts.right}
                />
              </div>
            </>
          ) : (
            <p className="folder-empty">
              {hasResult
                ? '一覧からファイルを選ぶと、ここに左右の内容プレビューが表示されます。'
                : '右ペインには選択中ファイルのプレビューを表示します。比較開始後、タブを移動せずに内容を確認できます。'}
            </p>
          )}
        </section>
      </div>
    </div>
  );
}

/** A side's files left out: those of its reading, then those the comparison could not read. */
function withUnreadable(
  read: readonly FolderSkip[] | undefined,
  unreadable: readonly FolderSkip[] | undefined,
): readonly FolderSkip[] {
  if (!unreadable || unreadable.length === 0) return read ?? [];
  return [...(read ?? []), ...unreadable];
}

/** A number that changes with the entries and skips: FNV-1a over their serialisation. */
function revisionOf(entries: readonly FolderCompareEntry[], skips: unknown): number {
  const text = JSON.stringify([entries.map((e) => [e.name, e.status]), skips]);
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  return hash >>> 0;
}

const ROW_PX = 30;

/** The listed files, drawn a window at a time, stepped with the arrow keys. */
function FolderList({
  entries,
  hasResult,
  selected,
  onSelect,
  initialTop,
  onScrolled,
}: {
  entries: readonly FolderCompareEntry[];
  hasResult: boolean;
  selected: string | null;
  onSelect: (name: string) => void;
  initialTop: number;
  onScrolled: (top: number) => void;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const [top, setTop] = useState(initialTop);
  const [startTop] = useState(initialTop);
  const latestScrolled = useRef(onScrolled);
  useEffect(() => {
    latestScrolled.current = onScrolled;
  });
  const [height, setHeight] = useState(600);
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    element.scrollTop = startTop;
    const measure = () => {
      setTop(element.scrollTop);
      setHeight(element.clientHeight || 600);
    };
    measure();
    element.addEventListener('scroll', measure, { passive: true });
    return () => {
      element.removeEventListener('scroll', measure);
      latestScrolled.current(element.scrollTop);
    };
  }, [startTop]);
  const index = entries.findIndex((e) => e.name === selected);
  useEffect(() => {
    const element = scroller.current;
    if (!element || index < 0) return;
    const y = index * ROW_PX;
    if (y < element.scrollTop) element.scrollTop = y;
    else if (y + ROW_PX > element.scrollTop + element.clientHeight) {
      element.scrollTop = y + ROW_PX - element.clientHeight;
    }
  }, [index]);

  if (entries.length === 0) {
    return (
      <p className="folder-empty">
        {hasResult
          ? 'このフィルタに一致するファイルはありません。'
          : '左右のフォルダを選択して比較を実行すると、ここにファイル一覧が表示されます。'}
      </p>
    );
  }
  const first = Math.max(0, Math.floor(top / ROW_PX) - 5);
  const last = Math.min(entries.length, Math.ceil((top + height) / ROW_PX) + 5);
  return (
    <div
      className="folder-list"
      ref={scroller}
      role="listbox"
      aria-label="比較したファイル"
      tabIndex={0}
      aria-activedescendant={index >= 0 ? `folder-row-${index}` : undefined}
      onKeyDown={(event) => {
        if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
        event.preventDefault();
        const next = Math.min(
          entries.length - 1,
          Math.max(0, index + (event.key === 'ArrowDown' ? 1 : -1)),
        );
        const entry = entries[next];
        if (entry) onSelect(entry.name);
      }}
    >
      <div style={{ height: entries.length * ROW_PX, position: 'relative' }}>
        {entries.slice(first, last).map((entry, i) => {
          const Icon = STATUS_ICONS[entry.status];
          const at = first + i;
          return (
            <div
              key={entry.name}
              id={`folder-row-${at}`}
              role="option"
              aria-selected={entry.name === selected}
              className={`folder-row folder-row--${entry.status}`}
              style={{ top: at * ROW_PX }}
              onClick={() => onSelect(entry.name)}
            >
              <Icon size={14} aria-hidden="true" />
              <span className="folder-row-name" title={entry.name}>
                {entry.name}
              </span>
              <span className="folder-row-status">{STATUS_LABELS[entry.status]}</span>
            </div>
          );
        })}
      </div>
    </div>
  );
}
