// One panel per tab. Only the active panel renders anew; a hidden panel
// keeps what it showed last, so switching back costs no recomputation.

import { memo } from 'react';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { tabLabel } from '../model/tabLabels';
import { ComparisonPanel } from './ComparisonPanel';
import { panelElementId, tabElementId } from '../ui/TabBar';
import { TabErrorBoundary } from '../ui/TabErrorBoundary';
import { PanelProvider, useController, useTabsState } from '../ui/workspaceContext';

interface PanelHostProps {
  readonly tabId: string;
  readonly active: boolean;
  readonly workspace: ComparisonWorkspace;
  /** The tab's label, the panel's one heading. */
  readonly title: string;
}

const PanelHost = memo(
  function PanelHost({ tabId, active, workspace, title }: PanelHostProps) {
    const controller = useController();
    const results = controller.resultsFor(tabId);
    return (
      <div
        role="tabpanel"
        id={panelElementId(tabId)}
        aria-labelledby={tabElementId(tabId)}
        className="comparison-panel"
        hidden={!active}
        tabIndex={-1}
      >
        {/* The tab strip already shows what the panel holds; the heading is for
            those who move by headings. */}
        <h1 className="visually-hidden">{title}</h1>
        <PanelProvider info={{ tabId, active, results }}>
          <TabErrorBoundary onBack={() => controller.goBack(tabId)}>
            <ComparisonPanel workspace={workspace} />
          </TabErrorBoundary>
        </PanelProvider>
      </div>
    );
  },
  // A panel that stays hidden does not render again.
  (previous, next) => !previous.active && !next.active,
);

export function TabPanels() {
  const state = useTabsState();
  return (
    <>
      {state.tabs.map((tab) => (
        <PanelHost
          key={tab.id}
          tabId={tab.id}
          active={tab.id === state.activeTabId}
          workspace={tab.workspace}
          title={tabLabel(state, tab.id)}
        />
      ))}
    </>
  );
}
