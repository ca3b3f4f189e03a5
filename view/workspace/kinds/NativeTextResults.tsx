// Two large texts held by the native engine: the comparison's progress while
// the engine works, its failure with a retry, or the result.

import { useEffect, useSyncExternalStore } from 'react';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { useController, usePanel } from '../ui/workspaceContext';
import { bridgeEngineApi } from '../../native/nativeApi';
import type {
  NativeComparisonClient,
  NativeComparisonSnapshot,
} from '../../native/nativeComparisonClient';
import { bridgeSearchApi, NativeDiffView } from '../../native/NativeDiffView';
import { FAILED_TEXT, nativeProgressView } from '../../native/nativeProgress';
import { WorkerFailureDisplay } from '../ui/WorkerFailureDisplay';
import { ROW_HEIGHT } from '../settings/appearance';
import { useAppearance } from '../settings/windowAppearance';
import { nativeComparisonsFor, nativeRequestOf } from '../../native/windowNativeComparisons';

export const CANCELLED_TEXT = '比較をキャンセルしました';

function NativeProgress({
  snapshot,
  onCancel,
}: {
  snapshot: NativeComparisonSnapshot;
  onCancel: () => void;
}) {
  const view = nativeProgressView(snapshot);
  return (
    <section className="native-progress" role="status" aria-live="polite">
      <p className="native-progress-title">{view.title}</p>
      <progress
        className="native-progress-bar"
        max={100}
        value={view.percent}
        aria-label="比較の進捗"
        aria-valuetext={`${view.percent}%`}
      />
      <p className="native-progress-meta">
        {view.percent}% · 工程: {view.stage}
        {view.message !== null && ` · ${view.message}`}
      </p>
      <div>
        <button
          type="button"
          className="ghost-button"
          disabled={!view.canCancel}
          onClick={onCancel}
        >
          キャンセル
        </button>
      </div>
    </section>
  );
}

const NO_CLIENT = {
  subscribe: () => () => {},
  getSnapshot: () => null,
};

function useClient(client: NativeComparisonClient | undefined): NativeComparisonSnapshot | null {
  const source = client ?? NO_CLIENT;
  return useSyncExternalStore(source.subscribe, source.getSnapshot, source.getSnapshot);
}

export function NativeTextResults({ workspace }: { workspace: ComparisonWorkspace }) {
  const controller = useController();
  const { tabId, active, results } = usePanel();
  const { density } = useAppearance();
  const comparisons = nativeComparisonsFor(controller.tabs);
  const request = nativeRequestOf(workspace);
  const clients = useSyncExternalStore(
    comparisons.subscribe,
    comparisons.getSnapshot,
    comparisons.getSnapshot,
  );
  const client = clients.get(tabId);
  const leftId = request?.left.sourceId;
  const rightId = request?.right.sourceId;
  const ignoreWhitespace = request?.ignoreWhitespace;
  useEffect(() => {
    if (request !== null) comparisons.run(tabId, request);
    // The sources' ids and the option are the request; the objects are rebuilt on every render.
  }, [comparisons, tabId, leftId, rightId, ignoreWhitespace]); // eslint-disable-line react-hooks/exhaustive-deps
  const snapshot = useClient(client);

  if (snapshot === null || snapshot.status === 'released') {
    return <div className="results-body" />;
  }
  let body;
  if (snapshot.status === 'ready' && snapshot.summary !== null && snapshot.sessionId !== null) {
    body = (
      <NativeDiffView
        api={bridgeEngineApi}
        searchApi={bridgeSearchApi}
        sessionId={snapshot.sessionId}
        summary={snapshot.summary}
        leftName={workspace.leftFile.filename}
        rightName={workspace.rightFile.filename}
        options={{
          unified: workspace.unifiedView,
          showInlineDiff: workspace.showInlineDiff,
          showWhitespace: workspace.showWhitespace,
          wrapLines: workspace.wrapLines,
          rowHeight: ROW_HEIGHT[density],
        }}
        onOptionsChange={(change) => {
          if (change.unified !== undefined)
            controller.setField(tabId, 'unifiedView', change.unified);
          if (change.showInlineDiff !== undefined) {
            controller.setField(tabId, 'showInlineDiff', change.showInlineDiff);
          }
          if (change.showWhitespace !== undefined) {
            controller.setField(tabId, 'showWhitespace', change.showWhitespace);
          }
          if (change.wrapLines !== undefined) {
            controller.setField(tabId, 'wrapLines', change.wrapLines);
          }
        }}
        active={active}
        results={results}
      />
    );
  } else if (snapshot.status === 'failed' && snapshot.error !== null) {
    body = (
      <WorkerFailureDisplay
        title={FAILED_TEXT}
        error={snapshot.error!}
        retry={snapshot.retry}
        onRetry={() => client?.retry()}
      />
    );
  } else if (snapshot.status === 'cancelled') {
    body = (
      <section className="native-progress" role="status">
        <p className="native-progress-title">{CANCELLED_TEXT}</p>
        <div>
          <button
            type="button"
            className="primary-button"
            onClick={() => comparisons.restart(tabId)}
          >
            もう一度比較する
          </button>
        </div>
      </section>
    );
  } else {
    body = <NativeProgress snapshot={snapshot} onCancel={() => client?.cancel()} />;
  }
  return <div className="results-body">{body}</div>;
}
