// Filtering the published list of changes, shared by the list itself and
// the review tab: a text query, diff statuses, review statuses and
// availabilities; the matching leaves are counted per group.

import type { OutlineEntry } from '../model/resultsStore';
import type { ReviewMap, ReviewStatus } from '../review/reviewMarks';

/** `moved` matches a change holding a moved block, whatever its own status. */
export type DiffStatus = 'added' | 'removed' | 'modified' | 'same' | 'moved';
export type Availability = 'compared' | 'partial' | 'failed' | 'unchecked';

export interface OutlineFilters {
  readonly query: string;
  readonly diffStatuses: ReadonlySet<DiffStatus>;
  readonly reviewStatuses: ReadonlySet<ReviewStatus>;
  readonly availabilities: ReadonlySet<Availability>;
}

export const NO_FILTERS: OutlineFilters = {
  query: '',
  diffStatuses: new Set(),
  reviewStatuses: new Set(),
  availabilities: new Set(),
};

interface Located {
  readonly location?: unknown;
  readonly availability?: unknown;
}

export function availabilityOf(entry: OutlineEntry): Availability {
  const a = (entry as Located).availability;
  return a === 'partial' || a === 'failed' || a === 'unchecked' ? a : 'compared';
}

export function locationValue(entry: OutlineEntry): string {
  const location = (entry as Located).location;
  if (typeof location !== 'object' || location === null) return '';
  const l = location as Record<string, unknown>;
  if ('value' in l) return String(l.value);
  if ('line' in l) return String(l.line);
  if ('name' in l) return String(l.name);
  return '';
}

export interface LeafMatch {
  readonly entry: OutlineEntry;
  readonly ancestors: readonly OutlineEntry[];
}

export function leavesOf(nodes: readonly OutlineEntry[]): LeafMatch[] {
  const out: LeafMatch[] = [];
  const walk = (entries: readonly OutlineEntry[], ancestors: readonly OutlineEntry[]) => {
    for (const e of entries) {
      if (e.children && e.children.length > 0) walk(e.children, [...ancestors, e]);
      else out.push({ entry: e, ancestors });
    }
  };
  walk(nodes, []);
  return out;
}

export function leafMatches(leaf: LeafMatch, filters: OutlineFilters, reviews: ReviewMap): boolean {
  const { entry } = leaf;
  const query = filters.query.trim().toLowerCase();
  if (query !== '') {
    const haystack = [
      entry.label,
      entry.detail ?? '',
      locationValue(entry),
      ...leaf.ancestors.map((a) => a.label),
    ]
      .join('\n')
      .toLowerCase();
    if (!haystack.includes(query)) return false;
  }
  const availability = availabilityOf(entry);
  if (filters.diffStatuses.size > 0) {
    // Items that failed or were not checked have no diff status to match.
    if (availability === 'failed' || availability === 'unchecked') return false;
    const moved =
      filters.diffStatuses.has('moved') && (entry as { moved?: unknown }).moved === true;
    if (!moved && !filters.diffStatuses.has((entry.status ?? 'same') as DiffStatus)) return false;
  }
  if (filters.reviewStatuses.size > 0) {
    const status = reviews.get(entry.id)?.status ?? 'unreviewed';
    if (!filters.reviewStatuses.has(status)) return false;
  }
  if (filters.availabilities.size > 0 && !filters.availabilities.has(availability)) return false;
  return true;
}

export function matchingLeaves(
  nodes: readonly OutlineEntry[],
  filters: OutlineFilters,
  reviews: ReviewMap,
): LeafMatch[] {
  return leavesOf(nodes).filter((leaf) => leafMatches(leaf, filters, reviews));
}

export interface GroupCounts {
  readonly items: number;
  readonly changes: number;
  readonly unreviewed: number;
  readonly needsAction: number;
  readonly failures: number;
  readonly uncheckedOrPartial: number;
}

export function countLeaves(leaves: readonly LeafMatch[], reviews: ReviewMap): GroupCounts {
  let changes = 0;
  let unreviewed = 0;
  let needsAction = 0;
  let failures = 0;
  let uncheckedOrPartial = 0;
  for (const { entry } of leaves) {
    const availability = availabilityOf(entry);
    if (entry.status && entry.status !== 'same') changes += 1;
    const status = reviews.get(entry.id)?.status ?? 'unreviewed';
    if (status === 'unreviewed') unreviewed += 1;
    if (status === 'needs-action') needsAction += 1;
    if (availability === 'failed') failures += 1;
    if (availability === 'unchecked' || availability === 'partial') uncheckedOrPartial += 1;
  }
  return { items: leaves.length, changes, unreviewed, needsAction, failures, uncheckedOrPartial };
}

/** The next unreviewed leaf after `selectedId` among the matching ones, wrapping around. */
export function nextUnreviewed(
  leaves: readonly LeafMatch[],
  reviews: ReviewMap,
  selectedId: string | null,
): string | null {
  const start = leaves.findIndex((l) => l.entry.id === selectedId);
  for (let step = 1; step <= leaves.length; step += 1) {
    const leaf = leaves[(start + step + leaves.length) % leaves.length]!;
    if ((reviews.get(leaf.entry.id)?.status ?? 'unreviewed') === 'unreviewed') return leaf.entry.id;
  }
  return null;
}
