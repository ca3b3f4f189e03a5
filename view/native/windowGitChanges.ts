// The git changes of each tab of a window, kept while the tab lives so that
// going back to the input and returning finds the same repository.

import { invokeCommand } from './bridge';
import { GitChanges, type GitApi } from './gitChanges';

export const bridgeGitApi: GitApi = {
  pickRepository: () => invokeCommand('git_pick_repository', {}),
  openRepository: (path) => invokeCommand('git_open_repository', { path }),
  log: (path) => invokeCommand('git_log', { path }),
  diff: (path, target) => invokeCommand('git_diff', { path, target }),
};

interface TabsSource {
  subscribe(listener: () => void): () => void;
  getState(): { readonly tabs: readonly { readonly id: string }[] };
}

const byTabs = new WeakMap<TabsSource, Map<string, GitChanges>>();

export function gitChangesFor(tabs: TabsSource, tabId: string, api: GitApi = bridgeGitApi) {
  let map = byTabs.get(tabs);
  if (map === undefined) {
    const made = new Map<string, GitChanges>();
    map = made;
    byTabs.set(tabs, made);
    tabs.subscribe(() => {
      const live = new Set(tabs.getState().tabs.map((t) => t.id));
      for (const id of [...made.keys()]) if (!live.has(id)) made.delete(id);
    });
  }
  let changes = map.get(tabId);
  if (changes === undefined) {
    changes = new GitChanges(api);
    map.set(tabId, changes);
  }
  return changes;
}
