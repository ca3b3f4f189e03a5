// Mode "git": the changes of a repository chosen in the native folder chooser.

import { GitChangesView } from '../../native/GitChangesView';
import { gitChangesFor } from '../../native/windowGitChanges';
import { useController, usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry } from './comparisonKind';

function GitChangesKindView() {
  const controller = useController();
  const { tabId, active, results } = usePanel();
  return (
    <GitChangesView
      changes={gitChangesFor(controller.tabs, tabId)}
      active={active}
      results={results}
    />
  );
}

export const gitKind: ComparisonKindEntry = {
  id: 'git',
  modes: ['git'],
  applies: () => true,
  View: GitChangesKindView,
};
