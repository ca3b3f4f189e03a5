// State of the search in the diff: whether the bar is open, the query and
// its hits, and which hit is active. Hits follow the query with a lag so that
// typing stays smooth on a large result.

import {
  useDeferredValue,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type RefObject,
} from 'react';
import type { DiffRow } from '../textDiffTypes';
import {
  EMPTY_HITS,
  findSearchHits,
  type SearchHit,
  type SearchHitList,
  hitAt,
} from './diffSearch';

export interface DiffSearch {
  readonly open: boolean;
  readonly query: string;
  readonly caseSensitive: boolean;
  readonly hits: SearchHitList;
  /**
   * The query the hits belong to: it trails `query` while typing, so the
   * counter keeps its last count until the new one instead of saying "none".
   */
  readonly hitsQuery: string;
  readonly activeHit: number;
  readonly field: RefObject<HTMLInputElement | null>;
  readonly setQuery: (query: string) => void;
  readonly setCaseSensitive: (value: boolean) => void;
  /** Opens the bar and puts focus in the field with its text selected. */
  readonly openBar: () => void;
  /** Closes the bar and clears the query. */
  readonly closeBar: () => void;
  readonly setActiveHit: (index: number) => void;
}

export interface DiffSearchScope {
  readonly rows: readonly DiffRow[];
  readonly unified: boolean;
  readonly changesOnly: boolean;
  /** Called while rendering when a new list of hits starts at its first hit. */
  readonly onFirstHit: (hit: SearchHit) => void;
}

export function useDiffSearch({
  rows,
  unified,
  changesOnly,
  onFirstHit,
}: DiffSearchScope): DiffSearch {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [caseSensitive, setCaseSensitive] = useState(false);
  const [focusRequest, setFocusRequest] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  const deferredQuery = useDeferredValue(query);
  const hits = useMemo(
    () =>
      open
        ? findSearchHits(rows, deferredQuery, { caseSensitive, unified, changesOnly })
        : EMPTY_HITS,
    [rows, deferredQuery, open, caseSensitive, unified, changesOnly],
  );

  const [active, setActive] = useState({ hits, index: 0 });
  if (active.hits !== hits) {
    setActive({ hits, index: 0 });
    const first = hitAt(hits, 0);
    if (first !== undefined) onFirstHit(first);
  }

  useLayoutEffect(() => {
    if (focusRequest === 0) return;
    field.current?.focus();
    field.current?.select();
  }, [focusRequest]);

  return {
    open,
    query,
    caseSensitive,
    hits,
    hitsQuery: open ? deferredQuery : '',
    activeHit: active.hits === hits ? active.index : 0,
    field,
    setQuery,
    setCaseSensitive,
    openBar: () => {
      setOpen(true);
      setFocusRequest((n) => n + 1);
    },
    closeBar: () => {
      setQuery('');
      setOpen(false);
    },
    setActiveHit: (index) => setActive({ hits, index }),
  };
}
