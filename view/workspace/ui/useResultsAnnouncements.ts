// Says aloud, through the window's live region, what the active tab's results
// store tells of a finished comparison and of moves between changes. A switch
// of tab says nothing of its own: the tab strip announces tabs.

import { useEffect } from 'react';
import { announce } from '../announcer';
import type { WorkspaceController } from '../workspaceController';
import { NOTHING_HEARD, hearResults, resultsAnnouncement } from './resultsAnnouncements';

export function useResultsAnnouncements(controller: WorkspaceController): void {
  useEffect(() => {
    let tabId: string | null = null;
    let heard = NOTHING_HEARD;
    let stopListening = () => undefined as void;
    const follow = () => {
      const active = controller.tabs.getState().activeTabId;
      if (active === tabId) return;
      stopListening();
      tabId = active;
      const store = controller.resultsFor(active);
      heard = hearResults(store);
      stopListening = store.subscribe(() => {
        const now = hearResults(store);
        const said = resultsAnnouncement(heard, now);
        heard = now;
        if (said !== null) announce(said);
      });
    };
    follow();
    const stopTabs = controller.tabs.subscribe(follow);
    return () => {
      stopTabs();
      stopListening();
    };
  }, [controller]);
}
