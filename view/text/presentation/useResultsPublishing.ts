// Publishing of the diff view to its tab's results store: the outline, the
// change counter and the reveal operation, released when the view goes away.

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { StepDirection } from './navigation';
import type {
  DiffResultsPublisher,
  ResultsNavigation,
  ResultsOutline,
  RevealLine,
} from './resultsPublisher';

export interface PublishedActions {
  readonly goToItem: (id: string) => void;
  readonly step: (direction: StepDirection) => void;
  readonly reveal: RevealLine;
}

export function useResultsPublishing(
  results: DiffResultsPublisher | undefined,
  outline: ResultsOutline,
  navigation: ResultsNavigation,
  actions: PublishedActions,
): void {
  const [owner] = useState(() => ({}));
  // The store keeps the handlers it was given; they call the latest actions.
  const latest = useRef(actions);
  useLayoutEffect(() => {
    latest.current = actions;
  });

  useEffect(() => {
    if (results === undefined) return;
    results.setRevealLine(owner, (side, line) => latest.current.reveal(side, line));
    return () => {
      results.release('outline', owner);
      results.release('navigation', owner);
      results.setRevealLine(owner, null);
    };
  }, [results, owner]);

  useEffect(() => {
    results?.publish('outline', owner, outline, {
      goToItem: (id) => latest.current.goToItem(id),
    });
  }, [results, owner, outline]);

  useEffect(() => {
    results?.publish('navigation', owner, navigation, {
      step: (direction) => latest.current.step(direction),
    });
  }, [results, owner, navigation]);
}
