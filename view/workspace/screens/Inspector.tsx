// The results' side panel ("inspector"): summary, review, comments, share
// and export, beside the list of changes. Which panels are open and the
// chosen tab are the window's remembered layout.

import { ListTree, PanelRight } from 'lucide-react';
import { useMemo, useSyncExternalStore, type ReactNode } from 'react';
import { INSPECTOR_TABS, type InspectorTab } from '../inspector/layoutPrefs';
import { windowLayoutStore } from '../inspector/layoutStore';
import { leavesOf } from '../inspector/outlineFilter';
import { panelStateFor } from '../inspector/panelState';
import { useReviewIdentity } from '../inspector/useReviewIdentity';
import { TabStrip } from '../../documents/TabStrip';
import { ReportExport } from '../kinds/reportExport';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import type { ResultsStore } from '../model/resultsStore';
import { ChangeList } from '../ui/ChangeList';
import { CommentsTab } from '../ui/CommentsTab';
import { ReviewTab } from '../ui/ReviewTab';
import { ShareTab } from '../ui/ShareTab';
import { usePanel } from '../ui/workspaceContext';
import '../ui/sidePanels.css';

const TAB_LABELS: Readonly<Record<InspectorTab, string>> = {
  summary: '概要',
  review: 'レビュー',
  comments: 'コメント',
  share: '共有',
  export: '出力',
};

export function useLayout() {
  const store = windowLayoutStore();
  return {
    layout: useSyncExternalStore(store.subscribe, store.getSnapshot, store.getSnapshot),
    store,
  };
}

/** The two buttons of the results header that open and close the panels. */
export function PanelToggles() {
  const { layout, store } = useLayout();
  return (
    <span className="panel-toggles">
      <button
        type="button"
        className="ghost-button"
        aria-pressed={layout.outlineOpen}
        title="変更一覧"
        onClick={() => store.setOpen('outline', !layout.outlineOpen)}
      >
        <ListTree size={14} aria-hidden /> 変更一覧
      </button>
      <button
        type="button"
        className="ghost-button"
        aria-pressed={layout.inspectorOpen}
        title="サイドパネル"
        onClick={() => store.setOpen('inspector', !layout.inspectorOpen)}
      >
        <PanelRight size={14} aria-hidden /> パネル
      </button>
    </span>
  );
}

/** The result view with the list of changes on its left and the inspector on its right. */
export function ResultsWithPanels({
  workspace,
  children,
}: {
  workspace: ComparisonWorkspace;
  children: ReactNode;
}) {
  const { results } = usePanel();
  const { layout } = useLayout();
  const { review } = panelStateFor(results);
  useReviewIdentity(workspace, results, review);
  return (
    <div className="results-frame">
      {layout.outlineOpen && <ChangeList results={results} />}
      <div className="results-main">{children}</div>
      {layout.inspectorOpen && <Inspector workspace={workspace} results={results} />}
    </div>
  );
}

function Inspector({
  workspace,
  results,
}: {
  workspace: ComparisonWorkspace;
  results: ResultsStore;
}) {
  const { layout, store } = useLayout();
  const tab = layout.inspectorTab;
  return (
    <aside className="inspector" aria-label="サイドパネル">
      <TabStrip
        label="サイドパネル"
        className="inspector-tabs"
        shownIndex={INSPECTOR_TABS.indexOf(tab)}
        onShow={(i) => store.showTab(INSPECTOR_TABS[i]!)}
        tabs={INSPECTOR_TABS.map((t) => ({
          key: t,
          id: `inspector-tab-${t}`,
          className: 'inspector-tab',
          content: TAB_LABELS[t],
        }))}
      />
      <div role="tabpanel" aria-labelledby={`inspector-tab-${tab}`} className="inspector-body">
        {tab === 'summary' && <SummaryTab results={results} />}
        {tab === 'review' && <ReviewTab results={results} />}
        {tab === 'comments' && <CommentsTab results={results} workspace={workspace} />}
        {tab === 'share' && <ShareTab workspace={workspace} />}
        {tab === 'export' && (
          <section className="inspector-section" aria-label="出力">
            <h3>出力</h3>
            {workspace.mainTab === 'diff' ? (
              <ReportExport workspace={workspace} />
            ) : (
              <p className="side-panel-empty">このモードでは出力できる形式がありません。</p>
            )}
          </section>
        )}
      </div>
    </aside>
  );
}

interface SummaryShape {
  added?: number;
  removed?: number;
  modified?: number;
  unit?: string;
  text?: string;
  /** What the user did from this view, newest first (the folder actions). */
  log?: readonly { key: string; time: string; action: string; paths: string }[];
}

function SummaryTab({ results }: { results: ResultsStore }) {
  const summary = useSyncExternalStore(
    results.subscribe,
    () => results.get('summary'),
    () => results.get('summary'),
  );
  const navigation = useSyncExternalStore(
    results.subscribe,
    () => results.get('navigation'),
    () => results.get('navigation'),
  );
  const outline = useSyncExternalStore(
    results.subscribe,
    () => results.get('outline'),
    () => results.get('outline'),
  );
  // A view that publishes no summary of its own is summed up from its list of changes.
  const derived = useMemo((): SummaryShape | undefined => {
    if (!outline) return undefined;
    const counts = { added: 0, removed: 0, modified: 0 };
    for (const { entry } of leavesOf(outline.value.nodes ?? outline.value.items ?? [])) {
      if (entry.status === 'added' || entry.status === 'removed' || entry.status === 'modified')
        counts[entry.status] += 1;
    }
    return { ...counts, unit: outline.value.unit };
  }, [outline]);
  const s = (summary?.value as SummaryShape | undefined) ?? derived;
  const nav = navigation?.value as { count?: number; unit?: string } | undefined;
  return (
    <section className="inspector-section" aria-label="概要">
      <h3>概要</h3>
      {!s && !nav ? (
        <p className="side-panel-empty">この表示には概要がありません。</p>
      ) : (
        <>
          {s && (
            <ul className="summary-counts">
              <li className="status-added">+{s.added ?? 0}</li>
              <li className="status-removed">−{s.removed ?? 0}</li>
              <li className="status-modified">~{s.modified ?? 0}</li>
              {s.unit && <li className="side-panel-hint">{s.unit}</li>}
            </ul>
          )}
          {s?.text && <p>{s.text}</p>}
          {s?.log && s.log.length > 0 && (
            <section className="summary-log" aria-label="操作ログ">
              <h4>操作ログ</h4>
              <ol>
                {s.log.map((entry) => (
                  <li key={entry.key}>
                    <span className="side-panel-hint">{entry.time}</span> {entry.action}{' '}
                    <span className="summary-log-paths">{entry.paths}</span>
                  </li>
                ))}
              </ol>
            </section>
          )}
          {nav && typeof nav.count === 'number' && (
            <p className="side-panel-hint">
              {nav.count} {nav.unit ?? ''}
            </p>
          )}
        </>
      )}
    </section>
  );
}
