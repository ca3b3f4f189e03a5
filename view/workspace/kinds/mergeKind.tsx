// Two texts in mode "merge": the two-way merge over their text diff, or,
// with a common ancestor, the three-way merge; the base bar above both.

import { useMemo, useRef } from 'react';
import { saveTextFile } from '../../native/saveFile';
import type { MergeNotices } from '../../text/merge/mergeOutput';
import { lineBreaksOf } from '../../text/merge/twoWayMerge';
import type { WorkspaceController } from '../workspaceController';
import { WorkerFailureDisplay } from '../../documents/WorkerFailureDisplay';
import type { ThreeWayMergeRequest } from '../../text/merge/mergeEngine';
import { threeWayMergeEngine } from '../../workers/workerFactories';
import { ThreeWayMergeView } from '../../text/merge/ThreeWayMergeView';
import { TwoWayMergeView } from '../../text/merge/TwoWayMergeView';
import { createLaunchTabs, useLaunchTab } from '../launch/launchTabs';
import { hasInput, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { canToggleMerge, toggleMerge } from '../model/workspaceModes';
import { useTabJob } from '../ui/useTabJob';
import { useController, usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';
import { textDiffJob, textDiffRequest } from './textDiffJob';
import { useKindJob } from './useKindJob';

const mergeNotices = (controller: WorkspaceController): MergeNotices => ({
  success: (title, options) => controller.notices.success(title, options),
  error: (title, options) => controller.notices.error(title, options),
  confirm: (message) => controller.confirm(message),
});

function Computing() {
  return (
    <div className="results-computing" role="status" aria-live="polite">
      <p className="results-computing-title">ブラウザで差分を計算しています…</p>
      <p className="results-computing-hint">完了するまで表示・出力・2-wayマージを待機します。</p>
    </div>
  );
}

function BaseBar({ workspace }: KindViewProps) {
  const controller = useController();
  const { tabId } = usePanel();
  const picker = useRef<HTMLInputElement>(null);
  const base = workspace.baseFile;
  return (
    <div className="kv-merge-base-bar">
      {hasInput(base) ? (
        <>
          <span className="kv-merge-base-name">共通祖先: {base.filename || '(名称未設定)'}</span>
          <span className="kv-merge-badge">3-way マージ</span>
          <button
            type="button"
            className="kv-merge-button"
            aria-label="共通祖先を外す"
            onClick={() => controller.clearBaseFile(tabId)}
          >
            共通祖先を外して 2-way マージに戻す
          </button>
        </>
      ) : (
        <>
          <span className="kv-merge-base-hint">
            共通祖先を指定すると 3-way マージになり、片側だけの変更を自動で取り込みます
          </span>
          <button type="button" className="kv-merge-button" onClick={() => picker.current?.click()}>
            共通祖先を選択
          </button>
          <input
            ref={picker}
            type="file"
            hidden
            data-testid="merge-base-input"
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = '';
              if (file !== undefined) void controller.setBaseFile(tabId, file);
            }}
          />
        </>
      )}
    </div>
  );
}

function TwoWay({ workspace }: KindViewProps) {
  const controller = useController();
  const diff = useKindJob(textDiffJob, workspace);
  // The rows' line numbers are those of the compared texts; their breaks go into the result.
  const request = textDiffRequest(workspace);
  const leftText = request?.leftText ?? '';
  const rightText = request?.rightText ?? '';
  const lineBreaks = useMemo(() => lineBreaksOf(leftText, rightText), [leftText, rightText]);
  if (diff.phase === 'failed' && diff.error) {
    return (
      <WorkerFailureDisplay
        error={diff.error}
        retry={diff.retry}
        onRetry={diff.requestRetry}
        announced
      />
    );
  }
  if (diff.phase !== 'done' || !diff.result) return <Computing />;
  return (
    <TwoWayMergeView
      rows={diff.result.lines}
      lineBreaks={lineBreaks}
      leftName={workspace.leftFile.filename}
      rightName={workspace.rightFile.filename}
      notices={mergeNotices(controller)}
      save={saveTextFile}
    />
  );
}

function mergeRequest(workspace: ComparisonWorkspace): ThreeWayMergeRequest {
  return {
    baseText: workspace.baseFile.content,
    leftText: workspace.leftFile.content,
    rightText: workspace.rightFile.content,
  };
}

function ThreeWay({ workspace }: KindViewProps) {
  const controller = useController();
  const { tabId } = usePanel();
  const merge = useTabJob(threeWayMergeEngine, tabId, mergeRequest(workspace));
  const launchTabs = controller.jobs.storeOf(createLaunchTabs);
  const launch = useLaunchTab(launchTabs, tabId);
  if (merge.phase === 'failed' && merge.error) {
    return (
      <WorkerFailureDisplay
        error={merge.error}
        retry={merge.retry}
        onRetry={merge.requestRetry}
        announced
      />
    );
  }
  if (merge.phase !== 'done' || !merge.result) return <Computing />;
  return (
    <ThreeWayMergeView
      result={merge.result}
      baseName={workspace.baseFile.filename}
      leftName={workspace.leftFile.filename}
      rightName={workspace.rightFile.filename}
      notices={mergeNotices(controller)}
      save={saveTextFile}
      {...(launch?.mode === 'merge'
        ? { saveAndExit: (text: string) => launchTabs.save(tabId, text) }
        : {})}
    />
  );
}

function MergeResults({ workspace }: KindViewProps) {
  return (
    <div className="results-body">
      <BaseBar workspace={workspace} />
      {hasInput(workspace.baseFile) ? (
        <ThreeWay workspace={workspace} />
      ) : (
        <TwoWay workspace={workspace} />
      )}
    </div>
  );
}

export const mergeKind: ComparisonKindEntry = {
  id: 'merge',
  modes: ['merge'],
  applies: () => true,
  View: MergeResults,
};

/** The results header's switch between the diff and the merge of a text pair. */
export function MergeToggle({ workspace }: KindViewProps) {
  const controller = useController();
  const { tabId } = usePanel();
  if (!canToggleMerge(workspace)) return null;
  const label = workspace.mainTab === 'merge' ? 'マージを終了' : 'マージを開始';
  return (
    <button
      type="button"
      className="kv-merge-button"
      onClick={() => controller.tabs.updateTab(tabId, toggleMerge)}
    >
      {label}
    </button>
  );
}
