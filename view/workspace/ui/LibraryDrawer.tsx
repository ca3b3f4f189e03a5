// The library drawer: recent comparisons (metadata only) and saved
// comparisons (contents included), with saving, searching and deleting.

import { X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { formatBytes } from '../../contract/numberText';
import { showsIntake } from '../intake/inputProblem';
import { isNativeSide } from '../model/inputFacts';
import {
  defaultEntryName,
  entryAge,
  matchesSearch,
  MAX_NAME,
  MODE_LABELS,
  type LibraryEntry,
} from '../library/libraryStore';
import { MAX_RECENTS, type RecentRecord, type RecentStatus } from '../recents/recentStore';
import { modifiedText } from './RecoveryBanner';
import { useActiveWorkspace, useController } from './workspaceContext';
import './libraryDrawer.css';

const RECENT_ALERTS: Partial<Record<RecentStatus, string>> = {
  'unsupported-version':
    '新しい形式の履歴が保存されています。元データを保護するため、このバージョンでは変更しません。',
  corrupt: '最近使った比較を安全に読み取れません。元データを保護するため書き込みを停止しました。',
  'storage-unavailable': 'この環境では最近使った比較のストレージを利用できません。',
};
/** Focus follows a delete only this soon after it was asked for. */
const FOCUS_WINDOW_MS = 2000;

const nameOrUnknown = (name: string) => name || '名称不明';

export function LibraryDrawer() {
  const { memory } = useController();
  const snapshot = useSyncExternalStore(memory.subscribe, memory.getSnapshot, memory.getSnapshot);
  const dialog = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!snapshot.drawerOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !e.defaultPrevented) memory.closeDrawer();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [snapshot.drawerOpen, memory]);
  if (!snapshot.drawerOpen) return null;
  return (
    <div
      ref={dialog}
      className="library-drawer"
      role="dialog"
      aria-modal="false"
      aria-labelledby="library-drawer-title"
    >
      <div className="library-drawer-head">
        <div>
          <h2 id="library-drawer-title">ライブラリ</h2>
          <p className="side-panel-hint">
            最近使った比較はファイル名などの情報だけ、保存した比較は本文もこの端末に残します。
          </p>
        </div>
        <button
          type="button"
          className="icon-button"
          aria-label="ライブラリを閉じる"
          onClick={() => memory.closeDrawer()}
        >
          <X size={16} aria-hidden />
        </button>
      </div>
      <div className="library-drawer-body">
        <RecentSection />
        <SavedSection />
      </div>
    </div>
  );
}

function RecentSection() {
  const { memory, confirm } = useController();
  const { recents } = useSyncExternalStore(
    memory.subscribe,
    memory.getSnapshot,
    memory.getSnapshot,
  );
  const heading = useRef<HTMLHeadingElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const alert = RECENT_ALERTS[recents.status];

  const remove = (record: RecentRecord, index: number, askedAt: number) => {
    if (!memory.deleteRecent(record.id)) return;
    requestAnimationFrame((frameAt) => {
      if (frameAt - askedAt > FOCUS_WINDOW_MS) return;
      const buttons = list.current?.querySelectorAll<HTMLButtonElement>('.recent-delete');
      const next = buttons?.[Math.min(index, (buttons?.length ?? 1) - 1)];
      (next ?? heading.current)?.focus();
    });
  };

  return (
    <section className="library-section" aria-labelledby="recent-heading">
      <div className="library-section-head">
        <h3 id="recent-heading" ref={heading} tabIndex={-1}>
          最近使った比較
        </h3>
        <span className="side-panel-count">
          {recents.records.length} / {MAX_RECENTS}
        </span>
      </div>
      <p className="side-panel-hint">
        「最近使った比較」には、ファイル名・サイズ・更新日時・選択方法・利用日時・比較設定をこの端末に保存します。ファイル本文とファイルパスは保存しません。
      </p>
      {alert && (
        <p className="side-panel-note danger" role="alert">
          {alert}
        </p>
      )}
      {recents.records.length === 0 ? (
        <div className="side-panel-empty">
          <p>最近使った比較はまだありません。</p>
          <p>左右のファイルを選ぶと、ここから同じ組み合わせを開けます。</p>
        </div>
      ) : (
        <>
          <ul className="library-list" ref={list}>
            {recents.records.map((r, index) => (
              <li key={r.id} className="library-item">
                <p className="library-item-title">
                  {nameOrUnknown(r.left.name)} と {nameOrUnknown(r.right.name)}
                </p>
                <p className="side-panel-hint">
                  {new Date(r.lastOpenedAt).toLocaleString('ja-JP')}
                </p>
                {(['left', 'right'] as const).map((side) => (
                  <p key={side} className="side-panel-hint">
                    {side === 'left' ? '左' : '右'} {r[side].name} ·{' '}
                    {formatBytes(r[side].sizeBytes)} ·{' '}
                    {r[side].picker === 'web' ? 'Web picker' : 'Desktop picker'} · 更新{' '}
                    {modifiedText(r[side])}
                  </p>
                ))}
                <p className="side-panel-hint">
                  本文とパスは保存されていません。左右のファイルを再選択し、メタデータを照合します。
                </p>
                <div className="library-item-actions">
                  <button
                    type="button"
                    className="ghost-button"
                    onClick={() => memory.openRecent(r.id)}
                  >
                    ファイルを選び直す
                  </button>
                  <button
                    type="button"
                    className="link-button recent-delete"
                    aria-label={`${nameOrUnknown(r.left.name)} と ${nameOrUnknown(r.right.name)} を最近使った比較から削除`}
                    onClick={(e) => remove(r, index, e.timeStamp)}
                  >
                    削除
                  </button>
                </div>
              </li>
            ))}
          </ul>
          <button
            type="button"
            className="link-button"
            onClick={async () => {
              if (await confirm('最近使った比較のメタデータをすべて削除しますか？'))
                memory.clearRecents();
            }}
          >
            すべて削除
          </button>
        </>
      )}
    </section>
  );
}

function saveBlockReason(
  workspace: ReturnType<typeof useActiveWorkspace>['workspace'],
): string | null {
  if (workspace.inputStage !== 'results' || showsIntake(workspace))
    return '比較を開始してから保存してください。';
  if (isNativeSide(workspace.leftFile) || isNativeSide(workspace.rightFile)) {
    return '大容量テキストのファイルハンドルはアプリ終了後に復元できないため、名前付き保存は利用できません。';
  }
  // A temporary media URL means nothing after a restart; saving it would keep an empty comparison.
  if (
    workspace.leftFile.content.startsWith('blob:') ||
    workspace.rightFile.content.startsWith('blob:')
  ) {
    return '音声・動画の一時データはアプリ終了後に復元できないため、名前付き保存は利用できません。';
  }
  return null;
}

function SavedSection() {
  const { memory } = useController();
  const snapshot = useSyncExternalStore(memory.subscribe, memory.getSnapshot, memory.getSnapshot);
  const { tabId, workspace } = useActiveWorkspace();
  const [name, setName] = useState('');
  const [query, setQuery] = useState('');
  const field = useRef<HTMLInputElement>(null);
  const blockReason = saveBlockReason(workspace);
  const placeholder = defaultEntryName(workspace.leftFile.filename, workspace.rightFile.filename);
  const entries = snapshot.library.filter((e) => matchesSearch(e, query));
  const now = useNow();

  useEffect(() => {
    if (snapshot.focusSave === 0) return;
    const timer = setTimeout(() => field.current?.focus(), 50);
    return () => clearTimeout(timer);
  }, [snapshot.focusSave]);

  const save = () => {
    if (blockReason) return;
    if (memory.saveToLibrary(tabId, name)) setName('');
  };

  return (
    <section className="library-section" aria-labelledby="saved-heading">
      <div className="library-section-head">
        <h3 id="saved-heading">保存した比較</h3>
        <span className="side-panel-count">{snapshot.library.length}</span>
      </div>
      <form
        className="library-save"
        title={blockReason ? '現在の比較は保存できません' : undefined}
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <label className="field-label">
          保存名
          <input
            ref={field}
            maxLength={MAX_NAME}
            value={name}
            placeholder={placeholder}
            disabled={blockReason !== null}
            onChange={(e) => setName(e.target.value)}
          />
        </label>
        <button type="submit" className="primary-button" disabled={blockReason !== null}>
          保存
        </button>
        {blockReason && (
          <p className="side-panel-hint">
            <strong>現在の比較は保存できません</strong> {blockReason}
          </p>
        )}
      </form>
      <input
        type="search"
        className="side-panel-search"
        placeholder="名前・ファイル名で検索"
        aria-label="名前・ファイル名で検索"
        value={query}
        onChange={(e) => setQuery(e.target.value)}
      />
      {snapshot.library.length === 0 ? (
        <div className="side-panel-empty">
          <p>保存した比較はまだありません。</p>
          <p>上の「保存」ボタンで現在の比較状態をライブラリに残せます。</p>
        </div>
      ) : entries.length === 0 ? (
        <p className="side-panel-empty">該当する保存セッションがありません。</p>
      ) : (
        <ul className="library-list">
          {entries.map((e) => (
            <SavedItem key={e.id} entry={e} now={now} />
          ))}
        </ul>
      )}
    </section>
  );
}

/** The time of now, moved on every half minute so that ages keep up. */
function useNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 30_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

function SavedItem({ entry, now }: { entry: LibraryEntry; now: number }) {
  const { memory } = useController();
  const size = useMemo(() => {
    const encoder = new TextEncoder();
    return encoder.encode(entry.leftContent).length + encoder.encode(entry.rightContent).length;
  }, [entry]);
  return (
    <li className="library-item">
      <p className="library-item-title">{entry.name}</p>
      <p className="side-panel-hint">
        <span className="library-age">{entryAge(entry.savedAt, now)}</span> ·{' '}
        {MODE_LABELS[entry.mainTab]} · {entry.leftFilename || 'left'} /{' '}
        {entry.rightFilename || 'right'} · {formatBytes(size)}
      </p>
      <div className="library-item-actions">
        <button type="button" className="ghost-button" onClick={() => memory.loadEntry(entry.id)}>
          読み込み
        </button>
        <button
          type="button"
          className="link-button"
          aria-label={`${entry.name} を履歴から削除`}
          onClick={() => memory.deleteEntry(entry.id)}
        >
          削除
        </button>
      </div>
    </li>
  );
}
