// A text pair compared in the view: the diff while it computes, its
// failure with a retry, or the diff view publishing to the tab's store.

import { WorkerFailureDisplay } from '../../contract/workerFailureDisplay';
import { DiffView } from '../../text/presentation/DiffView';
import type { DiffViewOptions } from '../../text/presentation/viewOptions';
import { hasInput, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { textDiffInputs } from '../routing/comparisonRouting';
import { useTextDiff } from './useTextDiff';
import { useController, usePanel } from './workspaceContext';

export function TextDiffResults({ workspace }: { workspace: ComparisonWorkspace }) {
  const controller = useController();
  const { tabId, active, results } = usePanel();
  const inputs = textDiffInputs(workspace);
  const diff = useTextDiff(tabId, { ...inputs, profileRun: workspace.profileRun });

  if (diff.phase === 'failed' && diff.error) {
    return (
      <div className="results-body">
        <WorkerFailureDisplay error={diff.error} retry={diff.retry} onRetry={diff.requestRetry} />
      </div>
    );
  }
  if (diff.phase !== 'done' || !diff.result) {
    return (
      <div className="results-body results-computing" role="status" aria-live="polite">
        <p className="results-computing-title">ブラウザで差分を計算しています…</p>
        <p className="results-computing-hint">完了するまで表示・出力・2-wayマージを待機します。</p>
      </div>
    );
  }

  const onOptionsChange = (options: DiffViewOptions) => {
    controller.tabs.updateTab(tabId, (w) => {
      const next = {
        ...w,
        showInlineDiff: options.showInlineDiff,
        showWhitespace: options.showWhitespace,
        unifiedView: options.unified,
        changesOnly: options.changesOnly,
        foldUnchanged: options.foldUnchanged,
        foldContext: options.foldContext,
      };
      const same = (Object.keys(next) as (keyof ComparisonWorkspace)[]).every(
        (k) => next[k] === w[k],
      );
      return same ? w : next;
    });
  };

  return (
    <div className="results-body">
      <DiffView
        result={diff.result}
        leftName={workspace.leftFile.filename}
        rightName={workspace.rightFile.filename}
        filesLoaded={hasInput(workspace.leftFile) || hasInput(workspace.rightFile)}
        active={active}
        results={results}
        options={{
          showInlineDiff: workspace.showInlineDiff,
          showWhitespace: workspace.showWhitespace,
          unified: workspace.unifiedView,
          changesOnly: workspace.changesOnly,
          foldUnchanged: workspace.foldUnchanged,
          foldContext: workspace.foldContext,
        }}
        onOptionsChange={onOptionsChange}
      />
    </div>
  );
}
