// Ties the window's native comparisons to its tabs: a comparison lives while
// its tab exists and still holds the same two native sources, and everything
// goes back to the engine when the page goes away.

import { NativeComparisons } from './nativeComparisons';
import {
  sameNativeRequest,
  type NativeComparisonRequest,
  type NativeSourceRef,
} from './nativeComparisonClient';

/** What this module reads of a tab's workspace. */
export interface NativePairInputs {
  readonly leftFile: { readonly nativeSource?: NativeSourceRef };
  readonly rightFile: { readonly nativeSource?: NativeSourceRef };
  readonly ignoreWhitespace: boolean;
}

/** What this module reads of the window's tabs. */
export interface TabsState {
  readonly tabs: readonly { readonly id: string; readonly workspace: NativePairInputs }[];
}

/** The native pair a tab compares, or null when its sides are not both native. */
export function nativeRequestOf(workspace: NativePairInputs): NativeComparisonRequest | null {
  const left = workspace.leftFile.nativeSource;
  const right = workspace.rightFile.nativeSource;
  if (left === undefined || right === undefined) return null;
  return { left, right, ignoreWhitespace: workspace.ignoreWhitespace };
}

/** The tabs whose comparison is still the one their workspace asks for. */
export function tabsStillComparing(comparisons: NativeComparisons, state: TabsState): string[] {
  const keep: string[] = [];
  for (const tab of state.tabs) {
    const client = comparisons.clientOf(tab.id);
    const request = nativeRequestOf(tab.workspace);
    if (client !== undefined && request !== null && sameNativeRequest(client.request, request)) {
      keep.push(tab.id);
    }
  }
  return keep;
}

interface TabsSource {
  subscribe(listener: () => void): () => void;
  getState(): TabsState;
}

const byTabs = new WeakMap<TabsSource, NativeComparisons>();

/** The native comparisons of the window whose tabs are `tabs`, made on first use. */
export function nativeComparisonsFor(tabs: TabsSource): NativeComparisons {
  let comparisons = byTabs.get(tabs);
  if (comparisons !== undefined) return comparisons;
  const made = new NativeComparisons();
  comparisons = made;
  byTabs.set(tabs, made);
  tabs.subscribe(() => made.keep(tabsStillComparing(made, tabs.getState())));
  if (typeof window !== 'undefined') window.addEventListener('pagehide', () => made.shutdown());
  return made;
}
