// The patch view between its tab's results store and the diff view of the
// file on screen: the diff view's counter and reveal pass through, its
// outline of one file's hunks is replaced by the patch's own outline.

import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type {
  DiffResultsPublisher,
  NavigationHandlers,
  OutlineHandlers,
  ResultsNavigation,
  RevealLine,
} from '../presentation/resultsPublisher';
import type { PatchOutline, PatchSummary } from './patchOutline';
import type { DiffCommandTarget } from '../presentation/diffCommands';

export interface PatchResultsPublisher {
  publish(slot: 'outline', owner: object, value: PatchOutline, handlers: OutlineHandlers): void;
  publish(
    slot: 'navigation',
    owner: object,
    value: ResultsNavigation,
    handlers: NavigationHandlers,
  ): void;
  publish(slot: 'summary', owner: object, value: PatchSummary): void;
  release(slot: 'outline' | 'navigation' | 'summary', owner: object): void;
  setRevealLine(owner: object, reveal: RevealLine | null): void;
  setCommandTarget?(owner: object, target: (() => DiffCommandTarget) | null): void;
}

export interface InnerDiffView {
  /** Handed to the diff view of the file on screen. */
  readonly publisher: DiffResultsPublisher;
  /** The diff view's active hunk id ("h" + row), null when it has none. */
  readonly activeHunkId: string | null;
  /** Reveals a line in the diff view on screen; false when it has not registered yet. */
  readonly reveal: RevealLine;
}

export function useInnerDiffView(outer: PatchResultsPublisher | undefined): InnerDiffView {
  const [activeHunkId, setActiveHunkId] = useState<string | null>(null);
  const revealRef = useRef<RevealLine | null>(null);
  const publisher = useMemo<DiffResultsPublisher>(
    () => ({
      publish(slot: 'outline' | 'navigation', owner: object, value: unknown, handlers: unknown) {
        if (slot === 'outline') {
          setActiveHunkId((value as { activeId: string | null }).activeId);
        } else {
          outer?.publish(
            'navigation',
            owner,
            value as ResultsNavigation,
            handlers as NavigationHandlers,
          );
        }
      },
      release(slot, owner) {
        if (slot === 'navigation') outer?.release('navigation', owner);
      },
      setRevealLine(owner, reveal) {
        revealRef.current = reveal;
        outer?.setRevealLine(owner, reveal);
      },
      // The diff view inside the patch view is what the diff commands act on.
      setCommandTarget(owner, target) {
        outer?.setCommandTarget?.(owner, target);
      },
    }),
    [outer],
  );
  return {
    publisher,
    activeHunkId,
    reveal: (side, line) => revealRef.current?.(side, line) ?? false,
  };
}

/** Publishes the patch's outline and summary while the view is on screen. */
export function usePatchPublishing(
  outer: PatchResultsPublisher | undefined,
  outline: PatchOutline | null,
  summary: PatchSummary | null,
  goToItem: (id: string) => void,
): void {
  const [owner] = useState(() => ({}));
  const latest = useRef(goToItem);
  useLayoutEffect(() => {
    latest.current = goToItem;
  });
  useEffect(() => {
    if (outer === undefined) return;
    return () => {
      outer.release('outline', owner);
      outer.release('summary', owner);
    };
  }, [outer, owner]);
  useEffect(() => {
    if (outer === undefined) return;
    if (outline === null) outer.release('outline', owner);
    else outer.publish('outline', owner, outline, { goToItem: (id) => latest.current(id) });
  }, [outer, owner, outline]);
  useEffect(() => {
    if (outer === undefined) return;
    if (summary === null) outer.release('summary', owner);
    else outer.publish('summary', owner, summary);
  }, [outer, owner, summary]);
}
