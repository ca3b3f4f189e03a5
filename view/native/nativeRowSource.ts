// A native session as the diff screen's row source: rows from the row cache
// near the screen, steps and the change list asked of the engine, and the
// search run there too. Nothing here holds more than the cache's blocks and
// one page of the change list.

import { BLANK_HUNK_LABEL } from '../text/presentation/hunks';
import type { ChangeEntry, PagedRowSource, SourceSearch } from '../text/presentation/rowSource';
import { rowCountOf } from './nativeChecks';
import type { ChangeListPage, ComparisonSummary, Layout } from './nativeCommands';
import type { NativeRowCache } from './nativeRowCache';

/** The engine's change list, a page at a time; `position` asks which change holds a row. */
export type ChangeListReader = (
  start: number,
  limit: number,
  position: number | null,
) => Promise<ChangeListPage>;

export interface NativeRowSourceDeps {
  readonly summary: ComparisonSummary;
  readonly layout: Layout;
  readonly cache: NativeRowCache;
  readonly findChange: (
    from: number | null,
    direction: 'next' | 'previous',
  ) => Promise<number | null>;
  readonly listChanges: ChangeListReader;
  readonly search: SourceSearch;
}

const LABEL_MAX = 48;

export const NO_FOLDING_TEXT = '大容量テキストでは折りたたみと変更行のみの表示は使えません';
export const NO_CHANGES_ONLY_TEXT = NO_FOLDING_TEXT;

/** The first line's text as the change list shows it: one line of spaces collapsed, cut short. */
export function changeLabel(text: string): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  if (flat === '') return BLANK_HUNK_LABEL;
  const chars = Array.from(flat);
  return chars.length > LABEL_MAX ? `${chars.slice(0, LABEL_MAX - 1).join('')}…` : flat;
}

export function nativeRowSource(deps: NativeRowSourceDeps): PagedRowSource {
  const { summary, layout, cache } = deps;
  const { stats } = summary;
  const leftLines = stats.unchanged + stats.removed + stats.modified;
  const rightLines = stats.unchanged + stats.added + stats.modified;
  return {
    rowCount: rowCountOf(summary, layout),
    changeCount: summary.changeCount,
    rowsInRange: (first, last) => {
      const out = [];
      for (let p = first; p <= last; p += 1) out.push(cache.rowAt(p));
      return out;
    },
    show: (first, last) => cache.show(first, last),
    subscribe: cache.subscribe,
    getVersion: cache.getVersion,
    findChange: deps.findChange,
    changeIndexOf: async (row) => (await deps.listChanges(0, 0, row)).positionChange ?? -1,
    changes: async (start, limit) => {
      const page = await deps.listChanges(start, limit, null);
      const entries: ChangeEntry[] = page.changes.map((change, i) => ({
        ordinal: page.start + i,
        start: change.start,
        count: change.count,
        status: change.kind,
        label: changeLabel(change.text),
        leftLine: change.leftLine,
        rightLine: change.rightLine,
      }));
      return { total: page.total, start: page.start, entries };
    },
    // The side panel's outline lists every hunk at once, which a result of
    // millions of rows cannot afford; the screen's own list pages instead.
    outline: () => null,
    lacks: { folding: NO_FOLDING_TEXT, changesOnly: NO_CHANGES_ONLY_TEXT },
    maxLineNumber: Math.max(leftLines, rightLines),
    search: deps.search,
    mapBuckets: layout === 'unified' ? summary.unifiedChangeBuckets : summary.splitChangeBuckets,
    heldRows: () => cache.heldRows(),
    readError: () => {
      const error = cache.error();
      if (error === null || error === undefined) return null;
      return error instanceof Error ? error.message : String(error);
    },
  };
}
