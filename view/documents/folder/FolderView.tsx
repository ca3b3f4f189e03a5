// The folder mode of a tab: both folder selectors (the host's chooser), start,
// cancel and "再比較", the progress with its counts, the failure, the counts,
// the list of rows read page by page from the engine's session, the entries
// left out, the change marks of the watched trees, and the preview of the
// chosen pair with the way into an ordinary file comparison.

import { FolderOpen } from 'lucide-react';
import { useCallback, useEffect, useMemo, useState } from 'react';
import type { FolderSessionStatus, NativeFolderRow } from '../../native/folderSchemas';
import { FILTERS, folderOutline, PREVIEW_TRUNCATED_NOTE, sidePreview } from './folderPresentation';
import { STATUS_LABELS } from './folderTypes';
import {
  isRunning,
  type FolderEngine,
  type FolderSideName,
  type FolderTabState,
  type NativeFolderTabs,
} from './nativeFolderTabs';
import { FolderList } from './FolderList';
import { FolderSkips } from './FolderSkips';
import { OPEN_READ_BYTES, useNativePair, type PairSide } from './useNativePair';
import { pairFile, readSavableSide, type FolderPairFile } from './folderPairFiles';
import { useFolderRows } from './useFolderRows';
import { base64Bytes, useDocumentTexts } from './documentTexts';
import { FolderSyncBar } from './sync/FolderSyncBar';
import { FolderSyncDialog } from './sync/FolderSyncDialog';
import { FolderSyncLog, logSummary } from './sync/FolderSyncLog';
import { FolderSyncMenu } from './sync/FolderSyncMenu';
import { FolderPairMerge } from './sync/FolderPairMerge';
import { folderSyncTargetOf, useLentFolderSyncTarget } from './sync/folderSyncTarget';
import { useFolderSync } from './sync/useFolderSync';
import './folder.css';
import './sync/folderSync.css';

export const CHANGED_NOTICE = '変更を検出しました — 再比較';

function FolderPicker({
  side,
  state,
  disabled,
  onPick,
}: {
  side: FolderSideName;
  state: FolderTabState;
  disabled: boolean;
  onPick: () => void;
}) {
  const chosen = state[side];
  const label = side === 'left' ? '左フォルダ' : '右フォルダ';
  const listed = state.session?.listed[side];
  return (
    <div className="folder-picker">
      <button
        type="button"
        className="folder-picker-button"
        disabled={disabled}
        onClick={onPick}
        data-side={side}
        title={chosen?.path}
      >
        <FolderOpen size={16} aria-hidden="true" />
        <span className="folder-picker-label">{label}</span>
        <span className="folder-picker-name">
          {state.picking[side] ? '選択中…' : (chosen?.name ?? 'クリックして選択')}
        </span>
        {chosen && listed !== undefined && listed > 0 && (
          <span className="folder-picker-count">{listed} 項目</span>
        )}
      </button>
    </div>
  );
}

function PreviewColumn({
  title,
  row,
  side,
  content,
}: {
  title: string;
  row: NativeFolderRow;
  side: FolderSideName;
  content: PairSide;
}) {
  const start = row.previewStart?.[side] ?? 1;
  let body: React.ReactNode;
  if (content.kind === 'loading') body = <p className="folder-preview-absent">読み込み中…</p>;
  else if (content.kind === 'failed')
    body = <p className="folder-preview-absent">{content.message}</p>;
  else if (content.kind === 'binary')
    body = <p className="folder-preview-absent">バイナリファイルのため内容は表示しません。</p>;
  else if (content.kind === 'link')
    body = <p className="folder-preview-absent">{`リンク → ${content.target}`}</p>;
  else if (content.kind === 'folder') body = <p className="folder-preview-absent">フォルダ</p>;
  else if (content.kind === 'special')
    body = <p className="folder-preview-absent">特殊ファイルのため内容は読みません。</p>;
  else {
    const preview = sidePreview(content.kind === 'text' ? content.text : undefined, side, start);
    body =
      preview.kind === 'absent' ? (
        <p className="folder-preview-absent">{preview.message}</p>
      ) : (
        <>
          <p className="folder-preview-range">{preview.range}</p>
          <pre className="folder-preview-text">
            {preview.text === '' ? '(空ファイル)' : preview.text}
          </pre>
          {(preview.truncated || (content.kind === 'text' && content.truncated)) && (
            <p className="folder-preview-note">{PREVIEW_TRUNCATED_NOTE}</p>
          )}
        </>
      );
  }
  return (
    <div className="folder-preview-column">
      <h4 className="folder-preview-heading">{title}</h4>
      {body}
    </div>
  );
}

export interface FolderNotices {
  success?(title: string, options?: { description?: string }): void;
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
  readonly store: NativeFolderTabs;
  readonly state: FolderTabState;
  readonly engine: FolderEngine;
  readonly notices: FolderNotices;
  readonly results: FolderResultsPublisher;
  /** Opens the pair as an ordinary file comparison of the tab. */
  readonly openPair: (left: FolderPairFile, right: FolderPairFile) => void;
  /** A document's text as the file intake reads it (PDF, Word, workbooks). */
  readonly documentText: (bytes: Uint8Array, name: string) => Promise<string>;
  /** The window's yes-or-no question (the merge asks before dropping edits). */
  readonly confirm?: (message: string) => Promise<boolean>;
}

const OUTLINE_LIMIT = 2000;

function countOf(status: FolderSessionStatus | null, filter: FolderTabState['filter']): number {
  if (status === null) return 0;
  const c = status.counts;
  switch (filter) {
    case 'all':
      return c.total;
    case 'different':
      return c.different;
    case 'same':
      return c.same;
    case 'left-only':
      return c.leftOnly;
    case 'right-only':
      return c.rightOnly;
    case 'changed':
      return status.changedRows;
  }
}

export function FolderView({
  tabId,
  active,
  store,
  state,
  engine,
  notices,
  results,
  openPair,
  documentText,
  confirm,
}: FolderViewProps) {
  const set = (change: (s: FolderTabState) => FolderTabState) => store.update(tabId, change);
  const session = state.session;
  const computing = isRunning(session);
  const hasResult = session?.phase === 'completed';
  const bothChosen = state.left !== null && state.right !== null;
  const rows = useFolderRows(engine, session, state.filter, state.search);
  useDocumentTexts(engine, session, documentText);

  const pick = async (side: FolderSideName) => {
    const failure = await store.pick(tabId, side);
    if (failure !== null) notices.error('フォルダを読み込めませんでした', { description: failure });
  };

  // A failure is announced once.
  const failedMessage = session?.phase === 'failed' ? session.error : state.startError;
  useEffect(() => {
    if (failedMessage) notices.error('フォルダ比較に失敗しました', { description: failedMessage });
  }, [failedMessage, notices]);

  // The selection follows the listing: kept when still listed, else the first row.
  const listingKey = `${session?.sessionId}:${session?.generation}:${state.filter}:${state.search}:${session?.changedRows}`;
  const findKey = `${listingKey}:${state.selected}`;
  const [found, setFound] = useState<{ key: string; index: number } | null>(null);
  useEffect(() => {
    if (!hasResult || session === null || rows.total === null || rows.total === 0) return;
    const selectFirst = () => {
      const first = rows.rowAt(0);
      if (first) store.update(tabId, (s) => ({ ...s, selected: first.path }));
    };
    if (state.selected === null) return selectFirst();
    let current = true;
    const key = findKey;
    void engine
      .invoke('native_find_folder_row', {
        sessionId: session.sessionId,
        filter: state.filter,
        search: state.search,
        path: state.selected,
      })
      .then((at) => {
        if (!current) return;
        if (at === null) return selectFirst();
        setFound({ key, index: at });
        rows.want(at, at + 1);
      })
      .catch(() => {
        if (current) selectFirst();
      });
    return () => {
      current = false;
    };
    // Re-run when the listing or the chosen path changes, not on every page that arrives.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [findKey, rows.total, hasResult]);
  const selectedIndex = found !== null && found.key === findKey ? found.index : null;
  const selectedRow =
    selectedIndex !== null && rows.rowAt(selectedIndex)?.path === state.selected
      ? (rows.rowAt(selectedIndex) ?? null)
      : null;
  const pair = useNativePair(engine, hasResult ? session : null, selectedRow, documentText);

  // Copying and moving to the trash the marked rows (or the selected one).
  const sync = useFolderSync(
    engine,
    hasResult ? session : null,
    state.filter,
    state.search,
    notices,
  );
  const [merging, setMerging] = useState<NativeFolderRow | null>(null);
  const syncTarget = folderSyncTargetOf(sync, hasResult && !computing, selectedIndex, rows.rowAt, {
    row: selectedRow,
    open: setMerging,
  });
  useLentFolderSyncTarget(tabId, active, syncTarget);
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const closeMenu = useCallback(() => setMenuAt(null), []);
  const marked = new Set(sync.places(selectedIndex));

  // The side panels' summary (with the action log) and, for lists small enough to hold, the outline.
  const [publisher] = useState(() => ({}));
  const counts = session?.counts;
  const log = sync.log;
  useEffect(() => {
    if (!active || !hasResult || !counts || counts.total === 0) return;
    results.publish('summary', publisher, {
      added: counts.rightOnly,
      removed: counts.leftOnly,
      modified: counts.different,
      unit: 'ファイル',
      log: logSummary(log),
    });
    return () => results.release('summary', publisher);
  }, [active, hasResult, counts, results, publisher, log]);

  const outlineKey =
    hasResult && session !== null && session.counts.total <= OUTLINE_LIMIT
      ? `${session.sessionId}:${session.generation}:${session.documents.decided}`
      : null;
  const [outlineState, setOutlineState] = useState<{
    key: string;
    rows: readonly NativeFolderRow[];
  } | null>(null);
  useEffect(() => {
    if (outlineKey === null || session === null) return;
    let current = true;
    void engine
      .invoke('native_get_folder_page', {
        sessionId: session.sessionId,
        filter: 'all',
        start: 0,
        limit: OUTLINE_LIMIT,
      })
      .then((page) => {
        if (current) setOutlineState({ key: outlineKey, rows: page.rows });
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
    // The key names the session and its run.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [engine, outlineKey]);
  const outlineRows = useMemo(
    () => (outlineState !== null && outlineState.key === outlineKey ? outlineState.rows : []),
    [outlineState, outlineKey],
  );
  const outline = useMemo(
    () => folderOutline(outlineRows.map((r) => ({ name: r.path, status: r.status }))),
    [outlineRows],
  );
  useEffect(() => {
    if (!active || !hasResult || outline.length === 0 || session === null) return;
    results.publish(
      'outline',
      publisher,
      {
        unit: 'ファイル',
        nodes: outline,
        revision:
          (session.generation * 65536 + session.changedRows) * 65536 + session.documents.decided,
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
  }, [active, hasResult, outline, session, state.selected, results, publisher, store, tabId]);

  const openSelected = async (row: NativeFolderRow) => {
    if (session === null) return;
    const read = async (side: FolderSideName) => {
      if ((side === 'left' ? row.leftSize : row.rightSize) === null) return null;
      if (row.content === 'document') {
        const entry = await engine.invoke('native_read_folder_entry', {
          sessionId: session.sessionId,
          generation: session.generation,
          rowId: row.id,
          side,
          asBytes: true,
          maxBytes: OPEN_READ_BYTES,
        });
        if (!entry.present || !('data' in entry)) return null;
        if (entry.truncated) throw new Error('ファイルが大きすぎるため開けません（上限 20 MiB）');
        return { text: await documentText(base64Bytes(entry.data), row.path), fileId: null };
      }
      return readSavableSide(engine, session, row, side);
    };
    try {
      const [left, right] = await Promise.all([read('left'), read('right')]);
      openPair(pairFile(left, row.path), pairFile(right, row.path));
    } catch (error) {
      notices.error('ファイル比較で開けませんでした', {
        description: error instanceof Error ? error.message : String(error),
      });
    }
  };

  const progressText = () => {
    if (session === null) return '準備中';
    if (session.phase === 'walking') {
      return `フォルダを読み込み中 左 ${session.listed.left} / 右 ${session.listed.right} 項目`;
    }
    return `${session.compared} / ${session.toCompare || '?'} ファイル`;
  };
  const progressPercent =
    session?.phase === 'comparing' && session.toCompare > 0
      ? Math.min(100, Math.round((session.compared / session.toCompare) * 100))
      : 10;
  const canOpen =
    selectedRow !== null &&
    (selectedRow.status === 'different' || selectedRow.status === 'same') &&
    selectedRow.kind === 'file' &&
    (selectedRow.content === 'text' || selectedRow.content === 'document');

  return (
    <div className="folder-view">
      <div className="folder-pickers">
        <FolderPicker
          side="left"
          state={state}
          disabled={state.picking.left || computing}
          onPick={() => void pick('left')}
        />
        <div className="folder-actions">
          <button
            type="button"
            className="primary-button"
            disabled={!bothChosen || computing}
            onClick={() => void store.start(tabId)}
          >
            {computing ? '比較中...' : hasResult ? '再比較' : '比較開始'}
          </button>
          {computing && (
            <button type="button" aria-label="比較をキャンセル" onClick={() => store.cancel(tabId)}>
              キャンセル
            </button>
          )}
          <label className="folder-follow-links">
            <input
              type="checkbox"
              checked={state.followLinks}
              disabled={computing}
              onChange={(event) => store.setFollowLinks(tabId, event.target.checked)}
            />
            リンク先をたどる
          </label>
        </div>
        <FolderPicker
          side="right"
          state={state}
          disabled={state.picking.right || computing}
          onPick={() => void pick('right')}
        />
      </div>

      {computing && (
        <div className="folder-progress" role="status" aria-live="polite">
          <span>比較中… {progressText()}</span>
          <div className="folder-progress-bar">
            <div className="folder-progress-fill" style={{ width: `${progressPercent}%` }} />
          </div>
        </div>
      )}

      {failedMessage && (
        <section className="worker-failure" role="alert">
          <h2 className="worker-failure__title">フォルダ比較に失敗しました</h2>
          <button
            type="button"
            className="worker-failure__retry"
            aria-label="フォルダ比較を再試行"
            disabled={!bothChosen}
            onClick={() => void store.start(tabId)}
          >
            再試行
          </button>
          <p className="worker-failure__message">{failedMessage}</p>
        </section>
      )}

      {hasResult && session && (
        <>
          <p className="folder-counts">
            {`対象 ${session.counts.total} / 除外 ${session.counts.skipped} · ${session.counts.different} 差分 · ${session.counts.same} 同一 · ${session.counts.leftOnly} 左のみ · ${session.counts.rightOnly} 右のみ`}
          </p>
          {session.notice && <p className="folder-notice">{session.notice}</p>}
          {session.watchNotice && <p className="folder-notice">{session.watchNotice}</p>}
          {session.changed > 0 && (
            <p className="folder-changed" role="status">
              <button type="button" onClick={() => void store.start(tabId, true)}>
                {CHANGED_NOTICE}
              </button>
              <span>{`${session.changed} 件の変更`}</span>
            </p>
          )}
          <FolderSyncBar target={syncTarget} count={marked.size} />
        </>
      )}

      {merging && session && (
        <FolderPairMerge
          engine={engine}
          session={session}
          row={merging}
          notices={{
            success: (title, options) => (notices.success ?? notices.warning)(title, options),
            error: notices.error,
            warning: notices.warning,
            confirm: confirm ?? (() => Promise.resolve(false)),
          }}
          onClose={() => setMerging(null)}
        />
      )}
      <div className="folder-body" hidden={merging !== null}>
        <section className="folder-list-pane" aria-label="ファイル一覧">
          <p className="folder-kicker">左ペイン</p>
          <h3 className="folder-pane-title">
            ファイル一覧{' '}
            <span className="folder-listed">{hasResult ? (rows.total ?? 0) : 0} 件を表示</span>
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
            {[
              ...FILTERS,
              ...(session && session.changedRows > 0
                ? [{ id: 'changed' as const, label: '変更あり' }]
                : []),
            ].map((f) => (
              <button
                key={f.id}
                type="button"
                aria-pressed={state.filter === f.id}
                onClick={() => set((s) => ({ ...s, filter: f.id }))}
              >
                {f.label} {hasResult ? countOf(session, f.id) : 0}
              </button>
            ))}
          </div>
          <FolderList
            key={`${session?.sessionId}:${state.filter}`}
            rows={rows}
            hasResult={hasResult}
            selectedIndex={selectedRow ? selectedIndex : null}
            onSelect={(index, row, keys) => {
              setFound({ key: `${listingKey}:${row.path}`, index });
              sync.pick(index, keys);
              set((s) => ({ ...s, selected: row.path }));
            }}
            marked={(index) => marked.has(index)}
            onMenu={(index, row, point) => {
              if (!marked.has(index)) {
                setFound({ key: `${listingKey}:${row.path}`, index });
                sync.pick(index, { shift: false, ctrl: false });
                set((s) => ({ ...s, selected: row.path }));
              }
              setMenuAt(point);
            }}
            initialTop={state.listTop}
            onScrolled={(listTop) => set((s) => (s.listTop === listTop ? s : { ...s, listTop }))}
          />
          {hasResult && session && session.counts.skipped > 0 && (
            <FolderSkips
              engine={engine}
              session={session}
              open={state.skipsOpen}
              onToggle={() => set((s) => ({ ...s, skipsOpen: !s.skipsOpen }))}
            />
          )}
          <FolderSyncLog records={sync.log} />
        </section>

        <section className="folder-preview-pane" aria-label="プレビュー">
          {selectedRow ? (
            <>
              <p className="folder-kicker">右ペイン</p>
              <h3 className="folder-pane-title">{selectedRow.path}</h3>
              <p className="folder-preview-status">
                {STATUS_LABELS[selectedRow.status]}
                {selectedRow.stats &&
                  ` · ${selectedRow.stats.modified} 変更 · ${selectedRow.stats.added} 追加 · ${selectedRow.stats.removed} 削除`}
                {selectedRow.changed && ' · 変更を検出しました'}
              </p>
              {(selectedRow.note || selectedRow.leftEncoding || selectedRow.rightEncoding) && (
                <p className="folder-preview-note">
                  {[
                    selectedRow.note,
                    selectedRow.leftEncoding || selectedRow.rightEncoding
                      ? `左: ${selectedRow.leftEncoding ?? '—'} / 右: ${selectedRow.rightEncoding ?? '—'}`
                      : null,
                  ]
                    .filter(Boolean)
                    .join(' · ')}
                </p>
              )}
              {canOpen && (
                <button
                  type="button"
                  className="primary-button"
                  onClick={() => void openSelected(selectedRow)}
                >
                  ファイル比較で開く
                </button>
              )}
              <div className="folder-preview-columns">
                <PreviewColumn
                  title={`左フォルダ ${state.left?.name ?? '左'}`}
                  row={selectedRow}
                  side="left"
                  content={pair.left}
                />
                <PreviewColumn
                  title={`右フォルダ ${state.right?.name ?? '右'}`}
                  row={selectedRow}
                  side="right"
                  content={pair.right}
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
      <FolderSyncMenu at={menuAt} target={syncTarget} onClose={closeMenu} />
      <FolderSyncDialog
        plan={sync.plan}
        onConfirm={() => void sync.confirm()}
        onCancel={sync.dismiss}
      />
    </div>
  );
}
