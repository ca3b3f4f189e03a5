// One kind of comparison as the workspace knows it: when it applies to a
// tab, the view that shows it and the engine job that view runs. The results
// screen renders the entry that matched, and the view takes its engine
// request from the same entry, so "which view" and "which engine input" can
// never disagree.

import type { ComponentType } from 'react';
import type { TabJobEngine } from '../../contract/tabJobOwner';
import type { ComparisonWorkspace, MainTab } from '../model/comparisonWorkspace';

export interface KindViewProps {
  readonly workspace: ComparisonWorkspace;
}

/** A kind's engine and the request a tab hands it; null while there is nothing to run. */
export interface KindJob<Request, Result> {
  readonly engine: TabJobEngine<Request, Result>;
  readonly request: (workspace: ComparisonWorkspace) => Request | null;
}

export interface ComparisonKindEntry {
  readonly id: string;
  /** The tab modes in which this entry is considered. */
  readonly modes: readonly MainTab[];
  readonly applies: (workspace: ComparisonWorkspace) => boolean;
  readonly View: ComponentType<KindViewProps>;
  /** Options shown in the results header while this kind is on screen. */
  readonly HeaderOptions?: ComponentType<KindViewProps>;
  // eslint-disable-next-line @typescript-eslint/no-explicit-any -- each entry has its own request and result
  readonly job?: KindJob<any, any>;
}
