// The listed rows of a native folder session, read a page at a time as the
// list comes to them: the page holds only the rows near the screen, for any
// number of files. A new run, filter, search or change mark starts afresh.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { FolderSessionStatus, NativeFolderRow } from '../../native/folderSchemas';
import type { FolderEngine, FolderTabState } from './nativeFolderTabs';

// A little over a tall screen of rows: a jump far down the list reads one or
// two pages, not hundreds of rows nobody sees (each read is text to parse and
// objects left to the collector).
export const FOLDER_PAGE_ROWS = 64;
/** Pages kept at once; the farthest from the newest go first, so memory stays bounded. */
export const FOLDER_PAGES_KEPT = 48;

type Pages = ReadonlyMap<number, readonly NativeFolderRow[]>;

export interface FolderRows {
  /** Null until the first page of this listing arrived. */
  readonly total: number | null;
  readonly rowAt: (index: number) => NativeFolderRow | undefined;
  /** Asks for the rows from `first` to `last` (exclusive) if they are not here yet. */
  readonly want: (first: number, last: number) => void;
  readonly error: string | null;
}

export function useFolderRows(
  engine: FolderEngine,
  session: FolderSessionStatus | null,
  filter: FolderTabState['filter'],
  search: string,
): FolderRows {
  const ready = session !== null && session.phase === 'completed';
  const sessionId = ready ? session.sessionId : null;
  const generation = ready ? session.generation : -1;
  // Change marks alter the rows' flags and the "changed" listing.
  const marks = ready ? session.changedRows : 0;
  // A document decided by its texts may change its status and its place.
  const documents = ready ? session.documents.decided : 0;
  const key = `${sessionId}\u0000${generation}\u0000${filter}\u0000${search.trim()}\u0000${marks}\u0000${documents}`;
  const [state, setState] = useState<{
    key: string;
    total: number | null;
    pages: Pages;
    error: string | null;
  }>({ key, total: null, pages: new Map(), error: null });
  const asked = useRef(new Set<number>());
  const current = state.key === key ? state : { key, total: null, pages: new Map(), error: null };
  useEffect(() => {
    asked.current = new Set();
  }, [key]);

  const fetchPage = useCallback(
    (page: number) => {
      if (sessionId === null || asked.current.has(page)) return;
      asked.current.add(page);
      const start = page * FOLDER_PAGE_ROWS;
      engine
        .invoke('native_get_folder_page', {
          sessionId,
          filter,
          search,
          start,
          limit: FOLDER_PAGE_ROWS,
        })
        .then((result) => {
          setState((s) => {
            const base = s.key === key ? s : { key, total: null, pages: new Map(), error: null };
            if (result.generation !== generation) return base;
            const pages = new Map(base.pages);
            pages.set(page, result.rows);
            if (pages.size > FOLDER_PAGES_KEPT) {
              const far = [...pages.keys()].sort((a, b) => Math.abs(b - page) - Math.abs(a - page));
              for (const p of far.slice(0, pages.size - FOLDER_PAGES_KEPT)) {
                pages.delete(p);
                asked.current.delete(p);
              }
            }
            return { ...base, total: result.total, pages };
          });
        })
        .catch((error: unknown) => {
          asked.current.delete(page);
          setState((s) => ({
            ...(s.key === key ? s : { key, total: null, pages: new Map() }),
            error: error instanceof Error ? error.message : String(error),
          }));
        });
    },
    [engine, sessionId, generation, filter, search, key],
  );

  useEffect(() => {
    fetchPage(0);
  }, [fetchPage]);

  const want = useCallback(
    (first: number, last: number) => {
      if (last <= first) return;
      const from = Math.floor(first / FOLDER_PAGE_ROWS);
      const to = Math.floor((last - 1) / FOLDER_PAGE_ROWS);
      for (let p = from; p <= to; p++) fetchPage(p);
    },
    [fetchPage],
  );
  const pages = current.pages;
  const rowAt = useCallback(
    (index: number) => pages.get(Math.floor(index / FOLDER_PAGE_ROWS))?.[index % FOLDER_PAGE_ROWS],
    [pages],
  );
  return useMemo(
    () => ({ total: current.total, rowAt, want, error: current.error }),
    [current.total, rowAt, want, current.error],
  );
}
