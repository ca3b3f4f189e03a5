// The slots in which a tab's result views publish what the side panels show:
// the list of changes, the change counter with stepping, and a summary. The
// workspace keeps one store of them per tab; views only publish and read.

import type { StepDirection } from './enums';

export interface OutlineEntry {
  readonly id: string;
  readonly label: string;
  readonly detail?: string | null;
  readonly status?: string | null;
  readonly count?: number | null;
  readonly children?: readonly OutlineEntry[];
  readonly location?: unknown;
}

export interface OutlineValue {
  readonly unit: string;
  readonly nodes?: readonly OutlineEntry[];
  readonly items?: readonly OutlineEntry[];
  readonly revision: number;
  readonly activeId: string | null;
  readonly note: string | null;
}

export type NavigationValue = object;
export type SummaryValue = object;

export interface SlotValues {
  outline: OutlineValue;
  navigation: NavigationValue;
  summary: SummaryValue;
}

export interface SlotHandlers {
  outline: { goToItem?(id: string): void };
  navigation: { step?(direction: StepDirection): void };
  summary: Record<string, never> | undefined;
}

export type SlotName = keyof SlotValues;

export interface SlotEntry<S extends SlotName> {
  readonly owner: object;
  readonly value: SlotValues[S];
  readonly handlers: SlotHandlers[S] | undefined;
}

export interface ResultsSlots {
  subscribe(listener: () => void): () => void;
  get<S extends SlotName>(slot: S): SlotEntry<S> | null;
  publish<S extends SlotName>(
    slot: S,
    owner: object,
    value: SlotValues[S],
    handlers?: SlotHandlers[S],
  ): void;
  release(slot: SlotName, owner: object): void;
  goToItem(id: string): void;
  step(direction: StepDirection): void;
}
