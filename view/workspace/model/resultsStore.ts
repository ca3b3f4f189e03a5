// What a tab's result views publish for the side panels: the list of
// changes, the change counter with stepping, and a summary. Each slot holds
// the value of one publisher; listeners hear only of real changes, so a view
// that republishes the same outline on every render costs nothing.

import type { Side } from '../../contract/enums';
import type { DiffCommandTarget } from '../../text/presentation/diffCommands';
import type { StepDirection } from '../../text/presentation/navigation';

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

export interface NavigatorState {
  readonly nodes: readonly OutlineEntry[];
  readonly revision: number;
  readonly activeId: string | null;
  readonly selectedId: string | null;
  readonly expandedIds: ReadonlySet<string>;
}

const EMPTY_NAVIGATOR: NavigatorState = {
  nodes: [],
  revision: 0,
  activeId: null,
  selectedId: null,
  expandedIds: new Set(),
};

export type RevealLineFn = (side: Side, line: number) => boolean;

export interface ResultsStore {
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
  setRevealLine(owner: object, reveal: RevealLineFn | null): void;
  revealLine(side: Side, line: number): boolean;
  setCommandTarget(owner: object, target: (() => DiffCommandTarget) | null): void;
  /** What the commands of the view on screen act on, if one is there. */
  commandTarget(): DiffCommandTarget | null;
  /** The review navigator's view of the current outline. */
  getNavigator(): NavigatorState;
}

function outlineEntries(value: OutlineValue): OutlineEntry[] {
  const flat: OutlineEntry[] = [];
  const walk = (entries: readonly OutlineEntry[] | undefined) => {
    for (const entry of entries ?? []) {
      flat.push(entry);
      walk(entry.children);
    }
  };
  walk(value.nodes);
  walk(value.items);
  return flat;
}

function outlineDiffers(a: OutlineValue, b: OutlineValue): boolean {
  if (
    a.unit !== b.unit ||
    a.activeId !== b.activeId ||
    a.note !== b.note ||
    a.revision !== b.revision
  ) {
    return true;
  }
  const left = outlineEntries(a);
  const right = outlineEntries(b);
  if (left.length !== right.length) return true;
  return left.some((x, i) => {
    const y = right[i]!;
    return (
      x.id !== y.id ||
      x.label !== y.label ||
      x.detail !== y.detail ||
      x.status !== y.status ||
      x.count !== y.count
    );
  });
}

function topLevelDiffers(a: object, b: object): boolean {
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return true;
  const rb = b as Record<string, unknown>;
  const ra = a as Record<string, unknown>;
  return ka.some((key) => !(key in rb) || !Object.is(ra[key], rb[key]));
}

/** Ids of the ancestors of `id`, outermost first; null when the id is not in the tree. */
function ancestorsOf(nodes: readonly OutlineEntry[], id: string): string[] | null {
  for (const node of nodes) {
    if (node.id === id) return [];
    const below = ancestorsOf(node.children ?? [], id);
    if (below) return [node.id, ...below];
  }
  return null;
}

export function createResultsStore(): ResultsStore {
  const entries: { [S in SlotName]?: SlotEntry<S> } = {};
  const listeners = new Set<() => void>();
  let navigator = EMPTY_NAVIGATOR;
  let reveal: { owner: object; fn: RevealLineFn } | null = null;
  let commands: { owner: object; read: () => DiffCommandTarget } | null = null;

  const tell = () => {
    for (const listener of [...listeners]) listener();
  };

  const setNavigatorFromOutline = (value: OutlineValue | null) => {
    if (value === null) {
      navigator = EMPTY_NAVIGATOR;
      return;
    }
    const nodes = value.nodes ?? value.items ?? [];
    const keepSelection =
      navigator.selectedId !== null && ancestorsOf(nodes, navigator.selectedId) !== null;
    navigator = {
      nodes,
      revision: value.revision,
      activeId: value.activeId,
      selectedId: keepSelection ? navigator.selectedId : null,
      expandedIds: navigator.expandedIds,
    };
  };

  return {
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    get(slot) {
      return (entries[slot] as SlotEntry<typeof slot> | undefined) ?? null;
    },
    publish(slot, owner, value, handlers) {
      const current = entries[slot] as SlotEntry<typeof slot> | undefined;
      const changed =
        !current ||
        (slot === 'outline'
          ? outlineDiffers(current.value as OutlineValue, value as OutlineValue)
          : topLevelDiffers(current.value, value));
      (entries as Record<string, unknown>)[slot] = changed
        ? { owner, value, handlers }
        : { owner, value: current.value, handlers };
      if (!changed) return;
      if (slot === 'outline') setNavigatorFromOutline(value as OutlineValue);
      tell();
    },
    release(slot, owner) {
      if (entries[slot]?.owner !== owner) return;
      delete entries[slot];
      if (slot === 'outline') setNavigatorFromOutline(null);
      tell();
    },
    goToItem(id) {
      const outline = entries.outline;
      if (!outline) return;
      const ancestors = ancestorsOf(navigator.nodes, id);
      if (ancestors === null) return;
      const expandedIds = new Set(navigator.expandedIds);
      for (const a of ancestors) expandedIds.add(a);
      navigator = { ...navigator, selectedId: id, expandedIds };
      tell();
      outline.handlers?.goToItem?.(id);
    },
    step(direction) {
      entries.navigation?.handlers?.step?.(direction);
    },
    setRevealLine(owner, fn) {
      if (fn) reveal = { owner, fn };
      else if (reveal?.owner === owner) reveal = null;
    },
    revealLine(side, line) {
      return reveal ? reveal.fn(side, line) : false;
    },
    setCommandTarget(owner, read) {
      if (read) commands = { owner, read };
      else if (commands?.owner === owner) commands = null;
    },
    commandTarget: () => commands?.read() ?? null,
    getNavigator: () => navigator,
  };
}

/** One store per tab, made on first use and dropped with its tab. */
export interface ResultsStoreRegistry {
  storeFor(tabId: string): ResultsStore;
  retain(openTabIds: readonly string[]): void;
}

export function createResultsStoreRegistry(): ResultsStoreRegistry {
  const stores = new Map<string, ResultsStore>();
  return {
    storeFor(tabId) {
      let store = stores.get(tabId);
      if (!store) {
        store = createResultsStore();
        stores.set(tabId, store);
      }
      return store;
    },
    retain(openTabIds) {
      const open = new Set(openTabIds);
      for (const id of [...stores.keys()]) if (!open.has(id)) stores.delete(id);
    },
  };
}
