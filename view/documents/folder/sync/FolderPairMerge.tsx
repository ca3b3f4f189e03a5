// One changed text pair of the folder list merged in place: the two-way merge
// over the files as they are now, with the right file as the output. "保存"
// hands the result to the engine, which writes it as a copy is written (the
// old file to the trash first, so the action log can undo it).

import { useEffect, useMemo, useState } from 'react';
import type { FolderSessionStatus, NativeFolderRow } from '../../../native/folderSchemas';
import { diffTextPlainWithinBudget } from '../../../text/plainDiff';
import type { MergeNotices } from '../../../text/merge/mergeOutput';
import { lineBreaksOf } from '../../../text/merge/twoWayMerge';
import { TwoWayMergeView } from '../../../text/merge/TwoWayMergeView';
import { saveTextFile } from '../../../native/saveFile';
import type { FolderEngine } from '../nativeFolderTabs';
import { OPEN_READ_BYTES, readSide } from '../useNativePair';
import { outcomeNotice } from './folderSyncText';

// Line alignment work the main thread does at most for one pair.
const WORK_BUDGET = 50_000_000;

type Loaded =
  | { readonly kind: 'loading' }
  | { readonly kind: 'failed'; readonly message: string }
  | { readonly kind: 'ready'; readonly left: string; readonly right: string };

const isUtf8 = (encoding: string) => /^utf-?8$/i.test(encoding);

async function loadPair(
  engine: FolderEngine,
  session: FolderSessionStatus,
  row: NativeFolderRow,
): Promise<Loaded> {
  const [left, right] = await Promise.all([
    readSide(engine, session, row, 'left', OPEN_READ_BYTES),
    readSide(engine, session, row, 'right', OPEN_READ_BYTES),
  ]);
  for (const side of [left, right]) {
    if (side.kind === 'failed') return { kind: 'failed', message: side.message };
    if (side.kind !== 'text') return { kind: 'failed', message: 'テキストファイルではありません' };
    if (side.truncated) {
      return { kind: 'failed', message: 'ファイルが大きすぎるためマージできません（上限 20 MiB）' };
    }
    // The result is written as UTF-8: another encoding would change bytes the merge never showed.
    if (!side.exact || !isUtf8(side.encoding)) {
      return { kind: 'failed', message: 'UTF-8 のテキストだけをマージして保存できます' };
    }
  }
  if (left.kind !== 'text' || right.kind !== 'text') return { kind: 'failed', message: '' };
  return { kind: 'ready', left: left.text, right: right.text };
}

export function FolderPairMerge({
  engine,
  session,
  row,
  notices,
  onClose,
}: {
  engine: FolderEngine;
  session: FolderSessionStatus;
  row: NativeFolderRow;
  notices: MergeNotices & { warning(title: string, options?: { description?: string }): void };
  onClose: () => void;
}) {
  const [loaded, setLoaded] = useState<Loaded>({ kind: 'loading' });
  useEffect(() => {
    let current = true;
    void loadPair(engine, session, row).then((l) => current && setLoaded(l));
    return () => {
      current = false;
    };
    // The pair is read once, as it is when the merge opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const diff = useMemo(
    () =>
      loaded.kind === 'ready'
        ? diffTextPlainWithinBudget(loaded.left, loaded.right, false, WORK_BUDGET)
        : null,
    [loaded],
  );
  const lineBreaks = useMemo(
    () => (loaded.kind === 'ready' ? lineBreaksOf(loaded.left, loaded.right) : undefined),
    [loaded],
  );
  const [saving, setSaving] = useState(false);
  const saveInPlace = async (text: string) => {
    if (saving) return;
    setSaving(true);
    try {
      const record = await engine.invoke('native_save_folder_merge', {
        sessionId: session.sessionId,
        generation: session.generation,
        rowId: row.id,
        text,
      });
      const said = outcomeNotice(record, false);
      if (said.ok) {
        notices.success(`右のファイルに保存しました: ${row.path}`);
        onClose();
      } else {
        notices.error('マージ結果を保存できませんでした', { description: said.description });
      }
    } catch (error) {
      notices.error('マージ結果を保存できませんでした', {
        description: error instanceof Error ? error.message : String(error),
      });
    } finally {
      setSaving(false);
    }
  };

  let body: React.ReactNode;
  if (loaded.kind === 'loading') body = <p className="folder-empty">読み込み中…</p>;
  else if (loaded.kind === 'failed') body = <p className="folder-empty">{loaded.message}</p>;
  else if (diff === null) {
    body = <p className="folder-empty">差分が大きすぎるため、ここではマージできません。</p>;
  } else {
    body = (
      <TwoWayMergeView
        rows={diff.lines}
        {...(lineBreaks ? { lineBreaks } : {})}
        leftName={`左 ${row.path}`}
        rightName={`右 ${row.path}（保存先）`}
        notices={notices}
        // The menu's save stays "save as"; only "保存" writes the right file.
        save={saveTextFile}
        saveInPlace={(text) => void saveInPlace(text)}
      />
    );
  }
  return (
    <section className="folder-pair-merge" aria-label={`${row.path} のマージ`}>
      <div className="folder-pair-merge-bar">
        <button type="button" onClick={onClose}>
          フォルダ一覧へ
        </button>
        <span>{`${row.path} をマージ — 保存すると右のファイルを置き換えます（元のファイルはゴミ箱へ）`}</span>
      </div>
      {body}
    </section>
  );
}
