// The comments tab: comments on single lines of a text comparison, kept on
// this device, with resolving, editing, deleting and a jump to the line.
// The list itself draws only the comments in view (CommentList).

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { panelStateFor } from '../inspector/panelState';
import { isViewTextPair } from '../model/pairFacts';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import type { ResultsStore } from '../model/resultsStore';
import {
  addComment,
  commentsKey,
  newComment,
  sortedComments,
  type CommentSide,
} from '../review/lineComments';
import { CommentList } from './CommentList';
import { useController } from './workspaceContext';

export function commentsKeyOf(workspace: ComparisonWorkspace): string | null {
  const { leftFile, rightFile } = workspace;
  if (leftFile.nativeSource && rightFile.nativeSource) {
    return commentsKey({
      leftSourceId: leftFile.nativeSource.sourceId,
      rightSourceId: rightFile.nativeSource.sourceId,
    });
  }
  if (workspace.mainTab !== 'diff' || !isViewTextPair(workspace)) return null;
  return commentsKey({
    leftFilename: leftFile.filename,
    rightFilename: rightFile.filename,
    leftText: leftFile.content,
    rightText: rightFile.content,
  });
}

export function CommentsTab({
  results,
  workspace,
}: {
  results: ResultsStore;
  workspace: ComparisonWorkspace;
}) {
  const { notices } = useController();
  const panel = panelStateFor(results);
  const key = commentsKeyOf(workspace);
  useEffect(() => panel.useCommentsKey(key), [panel, key]);
  const state = useSyncExternalStore(panel.subscribeFilters, panel.getComments, panel.getComments);
  const [showResolved, setShowResolved] = useState(false);
  const [side, setSide] = useState<CommentSide>('right');
  const [line, setLine] = useState('1');
  const [text, setText] = useState('');
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  // A line asked for from the diff's gutter fills the form and takes the keyboard.
  const request = useSyncExternalStore(
    panel.subscribeFilters,
    panel.getCommentRequest,
    panel.getCommentRequest,
  );
  const [takenSeq, setTakenSeq] = useState(0);
  if (request && request.seq !== takenSeq) {
    setTakenSeq(request.seq);
    setSide(request.side);
    setLine(String(request.lineNo));
  }
  useEffect(() => {
    if (takenSeq === 0) return;
    panel.takeCommentRequest(takenSeq);
    field.current?.focus();
  }, [takenSeq, panel]);

  if (key === null) {
    return (
      <section className="inspector-section" aria-label="コメント">
        <h3>コメント</h3>
        <p className="side-panel-empty">コメントはテキストの比較結果で行ごとに付けられます。</p>
      </section>
    );
  }
  const all = sortedComments(state.key === key ? state.comments : {});
  const resolvedCount = all.filter((c) => c.resolved).length;
  const shown = showResolved ? all : all.filter((c) => !c.resolved);
  const lineNo = Number(line);

  return (
    <section className="inspector-section" aria-label="コメント">
      <h3>コメント</h3>
      <p className="side-panel-hint">
        行番号の横にある吹き出しからコメントを追加できます。コメントはこの端末にだけ保存されます。
      </p>
      <form
        className="comment-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (!Number.isInteger(lineNo) || lineNo < 1 || text.trim() === '') return;
          panel.changeComments((c) =>
            addComment(c, newComment(side, lineNo, text.trim(), new Date())),
          );
          setText('');
        }}
      >
        <select
          aria-label="コメントする側"
          value={side}
          onChange={(e) => setSide(e.target.value as CommentSide)}
        >
          <option value="left">変更前</option>
          <option value="right">変更後</option>
        </select>
        <input
          aria-label="行番号"
          type="number"
          min={1}
          value={line}
          onChange={(e) => setLine(e.target.value)}
        />
        <textarea
          ref={field}
          aria-label="コメント"
          rows={2}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
        <button
          type="submit"
          className="ghost-button"
          disabled={text.trim() === '' || !(lineNo >= 1)}
        >
          コメントを追加
        </button>
      </form>
      {!state.stored && (
        <p className="side-panel-note danger" role="status">
          コメントが大きすぎるため、この端末に保存できませんでした。画面を閉じると失われます。
        </p>
      )}
      {resolvedCount > 0 && (
        <label className="checkbox-label">
          <input
            type="checkbox"
            checked={showResolved}
            onChange={(e) => setShowResolved(e.target.checked)}
          />
          解決済みも表示（{resolvedCount} 件）
        </label>
      )}
      {shown.length === 0 ? (
        <p className="side-panel-empty">
          {all.length === 0 ? 'コメントはまだありません。' : '未解決のコメントはありません。'}
        </p>
      ) : (
        <CommentList
          comments={shown}
          editing={editing}
          onEdit={setEditing}
          onReveal={(c) => {
            if (!results.revealLine(c.side, c.lineNo))
              notices.info('この表示では該当する行へ移動できません');
          }}
          onChange={(change) => panel.changeComments(change)}
        />
      )}
    </section>
  );
}
