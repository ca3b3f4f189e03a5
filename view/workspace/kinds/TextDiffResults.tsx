// A text pair compared in the view: the profile bar over the diff while it
// computes, its failure with a retry, or the diff view publishing to the
// tab's store.

import { MessageSquare, MessageSquarePlus } from 'lucide-react';
import { useEffect, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import { WorkerFailureDisplay } from '../../documents/WorkerFailureDisplay';
import { DiffView } from '../../text/presentation/DiffView';
import type { LineNumberHooks } from '../../text/presentation/DiffRows';
import { windowLayoutStore } from '../inspector/layoutStore';
import { panelStateFor } from '../inspector/panelState';
import { commentsKeyOf } from '../ui/CommentsTab';
import type { DiffViewOptions } from '../../text/presentation/viewOptions';
import { hasInput, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { viewOptionsOf } from '../model/comparisonSettings';
import { textDiffJob } from './textDiffJob';
import { useKindJob } from './useKindJob';
import { ProfileConditions } from '../ui/ProfileConditions';
import { useController, usePanel } from '../ui/workspaceContext';
import { ROW_HEIGHT } from '../settings/appearance';
import { SummaryPanel } from '../ai/SummaryPanel';
import { useAppearance } from '../settings/windowAppearance';
import { useTextEditing } from './TextEditing';
import { useDetectMovesDefault } from '../settings/comparisonDefaults';

export function TextDiffResults({ workspace }: { workspace: ComparisonWorkspace }) {
  const controller = useController();
  const { tabId, active, results } = usePanel();
  // The request follows the setting while the tab has no choice of its own.
  useDetectMovesDefault();
  const diff = useKindJob(textDiffJob, workspace);
  const { density } = useAppearance();
  const lineNumberHooks = useCommentGutter(workspace, results);
  const current = diff.phase === 'done' && diff.result !== null;
  const editing = useTextEditing(tabId, workspace, diff.result, current);
  // After an edit the rows in view stay until the new ones come, so the view
  // keeps its place; the copy arrows wait for rows of the texts as they are.
  const edited = workspace.leftFile.edited === true || workspace.rightFile.edited === true;
  const shown = current || (edited && diff.phase === 'computing') ? diff.result : null;

  // The view's options are the tab's own fields; the row height is the window's.
  const onOptionsChange = ({ rowHeight: _, ...options }: DiffViewOptions) => {
    controller.tabs.updateTab(tabId, (w) => {
      const next = { ...w, ...options };
      const same = (Object.keys(next) as (keyof ComparisonWorkspace)[]).every(
        (k) => next[k] === w[k],
      );
      return same ? w : next;
    });
  };

  let body: ReactNode;
  if (diff.phase === 'failed' && diff.error) {
    body = (
      <WorkerFailureDisplay
        error={diff.error}
        retry={diff.retry}
        onRetry={diff.requestRetry}
        announced
      />
    );
  } else if (!shown) {
    body = (
      <div className="results-computing" role="status" aria-live="polite">
        <p className="results-computing-title">ブラウザで差分を計算しています…</p>
        <p className="results-computing-hint">完了するまで表示・出力・2-wayマージを待機します。</p>
      </div>
    );
  } else {
    body = (
      <DiffView
        result={shown}
        leftName={workspace.leftFile.filename}
        rightName={workspace.rightFile.filename}
        filesLoaded={hasInput(workspace.leftFile) || hasInput(workspace.rightFile)}
        active={active}
        results={results}
        options={viewOptionsOf(workspace, ROW_HEIGHT[density])}
        onOptionsChange={onOptionsChange}
        lineNumberHooks={lineNumberHooks}
        decorations={editing.decorations}
        keepPlace={edited}
        ignoreWhitespace={workspace.ignoreWhitespace}
      />
    );
  }

  // The bar stays in one place through computing and failure, so that its
  // pending run and its messages outlive the change of what is below it.
  return (
    <div className="results-body">
      <ProfileConditions
        tabId={tabId}
        workspace={workspace}
        evidence={diff.phase === 'done' ? diff.result?.profileEvidence : undefined}
      />
      <details className="ai-summary-drawer">
        <summary>AI 差分要約</summary>
        <SummaryPanel
          source={
            diff.phase === 'done' && diff.result
              ? {
                  result: diff.result,
                  leftName: workspace.leftFile.filename,
                  rightName: workspace.rightFile.filename,
                }
              : { unavailable: diff.phase === 'failed' ? 'failed' : 'running' }
          }
        />
      </details>
      {shown && editing.bar}
      {body}
    </div>
  );
}

/**
 * Comments from the diff's gutter: a bubble beside each line number on hover
 * opens the comments tab with its form on that line; a line with comments
 * shows a mark with their count, and the same click opens its thread there.
 */
function useCommentGutter(
  workspace: ComparisonWorkspace,
  results: ReturnType<typeof usePanel>['results'],
): LineNumberHooks | undefined {
  const panel = panelStateFor(results);
  const key = commentsKeyOf(workspace);
  useEffect(() => panel.useCommentsKey(key), [panel, key]);
  const state = useSyncExternalStore(panel.subscribeFilters, panel.getComments, panel.getComments);
  const comments = state.key === key ? state.comments : null;
  return useMemo(() => {
    if (key === null || comments === null) return undefined;
    return {
      onActivate: (side, line) => {
        windowLayoutStore().showTab('comments');
        panel.requestComment(side, line);
      },
      decorate: (side, line) => {
        const count = comments[`${side}:${line}`]?.length ?? 0;
        if (count === 0) {
          return (
            <span className="kv-comment-add" title="この行にコメント">
              <MessageSquarePlus size={11} aria-hidden />
            </span>
          );
        }
        return (
          <span className="kv-comment-mark" title={`コメント ${count} 件`}>
            <MessageSquare size={11} aria-hidden />
            <span className="visually-hidden">コメント {count} 件</span>
          </span>
        );
      },
    };
  }, [key, comments, panel]);
}
