// What the diff view hands to its tab's results store: the outline of hunks,
// the change counter with stepping, and a way to scroll to a line. The store
// itself belongs to the workspace; the view only needs these operations.

import type { DiffCommandTarget } from './diffCommands';
import type { Side } from './diffSides';
import type { HunkStatus } from './hunks';
import type { StepDirection } from './navigation';

export interface OutlineLocation {
  readonly type: 'line';
  readonly side: Side;
  readonly line: number;
}

export interface OutlineItem {
  readonly id: string;
  readonly label: string;
  readonly detail?: string;
  readonly status?: HunkStatus;
  readonly count?: number;
  /** The change holds a line of a moved block. */
  readonly moved?: boolean;
  /** Which moved blocks (their indexes in the result), so a list can count blocks. */
  readonly movedBlocks?: readonly number[];
  readonly location?: OutlineLocation;
  readonly children?: readonly OutlineItem[];
}

export interface ResultsOutline {
  readonly unit: string;
  readonly nodes: readonly OutlineItem[];
  readonly revision: number;
  readonly activeId: string | null;
  readonly note: string | null;
}

export interface ResultsNavigation {
  readonly count: number;
  readonly activeIndex: number;
  readonly unit: string;
}

export interface OutlineHandlers {
  goToItem(id: string): void;
}

export interface NavigationHandlers {
  step(direction: StepDirection): void;
}

export type RevealLine = (side: Side, line: number) => boolean;

export interface DiffResultsPublisher {
  publish(slot: 'outline', owner: object, value: ResultsOutline, handlers: OutlineHandlers): void;
  publish(
    slot: 'navigation',
    owner: object,
    value: ResultsNavigation,
    handlers: NavigationHandlers,
  ): void;
  release(slot: 'outline' | 'navigation', owner: object): void;
  /** Null unregisters; only the registered owner's call counts. */
  setRevealLine(owner: object, reveal: RevealLine | null): void;
  /** What the view's commands act on, read when a command runs; null unregisters. */
  setCommandTarget(owner: object, target: (() => DiffCommandTarget) | null): void;
}
