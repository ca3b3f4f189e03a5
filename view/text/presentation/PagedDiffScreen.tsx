// The diff screen over a source read a page at a time (a native session of
// millions of rows): one scroll bar for the whole result over a stand-in
// height, the drawn rows held in place, steps, search and the change list
// asked of the source, wrapped lines measured on the rows drawn.

import { X } from 'lucide-react';
import {
  Fragment,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type KeyboardEvent,
  type ReactNode,
} from 'react';
import { BucketMap } from './BucketMap';
import type { DiffCommandTarget } from './diffCommands';
import { DiffScreen, type ScreenBanner } from './DiffScreen';
import { DiffSearchBar } from './DiffSearchBar';
import type { Side } from './diffSides';
import { languageForFileName } from './languages';
import {
  clampTop,
  physicalFromVirtual,
  physicalHeight,
  topForRow,
  virtualFromPhysical,
  virtualHeight,
  visibleRows,
  type ScrollGeometry,
} from './pagedScroll';
import { PagedRow, type PagedRowProps, type RowLook, type TokenMarks } from './PagedRows';
import type { ChangeEntry, PagedRowSource } from './rowSource';
import { useAnnouncer } from './screenAnnouncer';
import type { DiffResultsPublisher } from './resultsPublisher';
import type { ScreenDecorations } from './screenDecorations';
import { usePagedOutline } from './usePagedOutline';
import { searchCounterText } from './sourceSearchText';
import { prepareLanguage, subscribeSyntax, syntaxVersion } from './syntaxHighlighter';
import type { DiffViewOptions } from './viewOptions';

/** Rows read beyond the screen's edges, so that a short scroll finds them ready. */
const OVERSCAN_ROWS = 40;
/** Space kept left of a search hit scrolled into view sideways, in pixels. */
const HIT_MARGIN_PX = 48;

export const NO_NEXT_CHANGE = '次の差分はありません';
export const NO_PREVIOUS_CHANGE = '前の差分はありません';

/** Where the view registers what the window's keys act on, and its outline (the tab's results store). */
export type CommandTargetSink = DiffResultsPublisher;

export interface PagedDiffScreenProps {
  readonly source: PagedRowSource;
  readonly unified: boolean;
  readonly leftName: string;
  readonly rightName: string;
  readonly options: DiffViewOptions;
  /** Null when the owner keeps the options fixed. */
  readonly onOptionsChange: ((options: DiffViewOptions) => void) | null;
  readonly banners: readonly ScreenBanner[];
  readonly counter?: ReactNode;
  readonly toolbarExtras?: ReactNode;
  readonly marks?: TokenMarks;
  readonly renderRow?: (props: PagedRowProps) => ReactNode;
  readonly decorations?: ScreenDecorations;
  readonly active: boolean;
  readonly results?: CommandTargetSink;
  readonly className?: string;
  readonly rootProps?: Readonly<Record<`data-${string}`, string | number>>;
}

function useViewportSize(element: HTMLElement | null): { height: number; width: number } {
  const [size, setSize] = useState({ height: 600, width: 0 });
  useLayoutEffect(() => {
    if (element === null) return;
    const measure = () => {
      if (element.clientHeight > 0) {
        setSize((s) =>
          s.height === element.clientHeight && s.width === element.clientWidth
            ? s
            : { height: element.clientHeight, width: element.clientWidth },
        );
      }
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return size;
}

/** Where the previous/next buttons can still go, learned from the source's answers. */
interface ChangeCursor {
  readonly position: number | null;
  readonly atFirst: boolean;
  readonly atLast: boolean;
}

const defaultRow = (props: PagedRowProps) => <PagedRow {...props} />;

/** Heights of wrapped rows drawn so far, by position; a new width or layout measures again. */
type Heights = ReadonlyMap<number, number>;
const NO_HEIGHTS: Heights = new Map();

export function PagedDiffScreen(props: PagedDiffScreenProps) {
  const { source, options, unified } = props;
  const total = source.rowCount;
  const { rowHeight, wrapLines: wrap } = options;
  const rowsVersion = useSyncExternalStore(source.subscribe, source.getVersion, source.getVersion);

  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const scrollerRef = useRef<HTMLDivElement | null>(null);
  const attachScroller = useCallback((element: HTMLDivElement | null) => {
    scrollerRef.current = element;
    setScroller(element);
  }, []);
  const viewport = useViewportSize(scroller);
  const viewportHeight = viewport.height;
  // Wrapped rows are taller than the bar counts them, so the bar runs on until
  // the last row is at the top, where it shows whole.
  const geometry: ScrollGeometry = useMemo(
    () => ({ total, rowHeight, viewportHeight: wrap ? rowHeight : viewportHeight }),
    [total, rowHeight, viewportHeight, wrap],
  );
  const [top, setTopState] = useState(0);
  const topRef = useRef(0);
  // The scroll position we set ourselves, so that its scroll event is not read back lossily.
  const expectedScroll = useRef<number | null>(null);
  const setTop = useCallback(
    (next: number) => {
      const clamped = clampTop(next, geometry);
      topRef.current = clamped;
      setTopState(clamped);
      const element = scrollerRef.current;
      if (element !== null) {
        const physical = Math.round(physicalFromVirtual(clamped, geometry));
        expectedScroll.current = physical;
        element.scrollTop = physical;
      }
    },
    [geometry],
  );

  const { announcement, announce } = useAnnouncer();
  const [cursor, setCursor] = useState<ChangeCursor>({
    position: null,
    atFirst: true,
    atLast: source.changeCount === 0,
  });
  const [activeOrdinal, setActiveOrdinal] = useState(-1);
  // The user scrolled away from the change last jumped to: steps start from the screen again.
  const forgetCursor = useCallback(() => {
    setCursor((c) =>
      c.position === null && !c.atFirst && !c.atLast
        ? c
        : { position: null, atFirst: false, atLast: false },
    );
  }, []);

  const shown = visibleRows(top, geometry);
  // While lines wrap every drawn row is at least one row high, so this many fill the screen.
  const drawnLast = wrap
    ? Math.min(total - 1, shown.first + Math.ceil(viewportHeight / rowHeight))
    : shown.last;
  useEffect(() => {
    source.show(Math.max(0, shown.first - OVERSCAN_ROWS), drawnLast + OVERSCAN_ROWS);
  }, [source, shown.first, drawnLast]);

  // The wheel moves the real position pixel for pixel; the bar's stand-in is too coarse.
  useEffect(() => {
    if (scroller === null) return;
    const onWheel = (event: WheelEvent) => {
      if (event.deltaY === 0 || event.ctrlKey) return;
      event.preventDefault();
      const unit = event.deltaMode === 1 ? rowHeight : event.deltaMode === 2 ? viewportHeight : 1;
      setTop(topRef.current + event.deltaY * unit);
      forgetCursor();
    };
    scroller.addEventListener('wheel', onWheel, { passive: false });
    return () => scroller.removeEventListener('wheel', onWheel);
  }, [scroller, setTop, rowHeight, viewportHeight, forgetCursor]);

  const onScroll = () => {
    const element = scrollerRef.current;
    if (element === null) return;
    const physical = element.scrollTop;
    if (expectedScroll.current !== null && Math.abs(physical - expectedScroll.current) <= 1) {
      expectedScroll.current = null;
      return;
    }
    expectedScroll.current = null;
    forgetCursor();
    const next = virtualFromPhysical(physical, geometry);
    topRef.current = next;
    setTopState(next);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const page = Math.max(rowHeight, viewportHeight - rowHeight);
    const moves: Record<string, number> = {
      ArrowDown: rowHeight,
      ArrowUp: -rowHeight,
      PageDown: page,
      PageUp: -page,
      ' ': event.shiftKey ? -page : page,
    };
    if (event.key === 'Home') setTop(0);
    else if (event.key === 'End') setTop(virtualHeight(geometry));
    else if (moves[event.key] !== undefined) setTop(topRef.current + moves[event.key]!);
    else return;
    event.preventDefault();
    forgetCursor();
  };

  const followChange = useCallback(
    (position: number) => {
      source.changeIndexOf(position).then(setActiveOrdinal, () => setActiveOrdinal(-1));
    },
    [source],
  );
  const goToRow = useCallback(
    (position: number) => {
      setCursor({ position, atFirst: false, atLast: false });
      setTop(topForRow(position, geometry));
      followChange(position);
    },
    [geometry, setTop, followChange],
  );

  // Previous and next change, asked of the source.
  const step = useCallback(
    (direction: 'next' | 'previous') => {
      // Without a change chosen, the steps start from the screen: next after its
      // first row, previous before the row below its last.
      const onScreen = visibleRows(topRef.current, geometry);
      const from =
        cursor.position ?? (direction === 'next' ? onScreen.first - 1 : onScreen.last + 1);
      source
        .findChange(from < 0 ? null : from, direction)
        .then((found) => {
          if (found === null) {
            setCursor((c) => ({ ...c, [direction === 'next' ? 'atLast' : 'atFirst']: true }));
            announce(direction === 'next' ? NO_NEXT_CHANGE : NO_PREVIOUS_CHANGE);
            return;
          }
          announce('');
          goToRow(found);
        })
        .catch((error: unknown) => announce(error instanceof Error ? error.message : ''));
    },
    [source, cursor.position, geometry, goToRow, announce],
  );

  // A result opens at its first change, with the buttons knowing it is the first.
  const opened = useRef<PagedRowSource | null>(null);
  useEffect(() => {
    if (opened.current === source) return;
    opened.current = source;
    if (source.changeCount === 0) return;
    let live = true;
    source
      .findChange(null, 'next')
      .then((found) => {
        if (!live || found === null) return;
        goToRow(found);
        setCursor({ position: found, atFirst: true, atLast: source.changeCount === 1 });
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [source, goToRow]);

  // Search, run by the source over the whole result.
  const search = source.search;
  const searchState = useSyncExternalStore(search.subscribe, search.getState, search.getState);
  const [searchOpen, setSearchOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [caseSensitive, setCaseSensitive] = useState(false);
  const searchField = useRef<HTMLInputElement>(null);
  /** The search state whose hit was last brought into view. */
  const revealedHit = useRef<object | null>(null);
  const openSearch = useCallback(() => {
    setSearchOpen(true);
    requestAnimationFrame(() => {
      searchField.current?.focus();
      searchField.current?.select();
    });
  }, []);
  const stepSearch = (direction: 1 | -1) => {
    if (query === '') return;
    const here = searchState.kind === 'found' ? searchState.position : null;
    const from =
      here ?? (direction === 1 ? Math.floor(topRef.current / rowHeight) - 1 : shown.first + 1);
    void search
      .run({
        query,
        caseSensitive,
        direction: direction === 1 ? 'next' : 'previous',
        from: from < 0 ? null : from,
      })
      .then((state) => {
        if (state.kind === 'found') {
          forgetCursor();
          // A hit already drawn was brought into view when it was drawn.
          if (revealedHit.current !== state) setTop(topForRow(state.position, geometry));
          followChange(state.position);
        }
      });
  };
  const closeSearch = () => {
    search.reset();
    setQuery('');
    setSearchOpen(false);
  };

  // The window's keys (Alt+↓, Alt+↑, Ctrl+F) reach this view through its command target.
  const { onOptionsChange } = props;
  const commandTarget: DiffCommandTarget = {
    activeIndex: cursor.atFirst ? 0 : 1,
    hunkCount: source.changeCount === 0 ? 0 : (cursor.atFirst ? 0 : 1) + (cursor.atLast ? 1 : 2),
    step,
    openSearch,
    options: { ...options, changesOnly: false, foldUnchanged: false },
    changeOptions:
      onOptionsChange === null
        ? null
        : (next) =>
            onOptionsChange({
              ...options,
              unified: next.unified,
              showInlineDiff: next.showInlineDiff,
              showWhitespace: next.showWhitespace,
              wrapLines: next.wrapLines,
            }),
  };
  const latestTarget = useRef(commandTarget);
  useLayoutEffect(() => {
    latestTarget.current = commandTarget;
  });
  const { results, active } = props;
  useEffect(() => {
    if (!results || !active) return;
    const owner = {};
    results.setCommandTarget(owner, () => latestTarget.current);
    return () => results.setCommandTarget(owner, null);
  }, [results, active]);

  usePagedOutline({
    results,
    source,
    leftName: props.leftName,
    rightName: props.rightName,
    activeOrdinal,
    goToRow,
    step,
  });

  const languages = useMemo(
    () => ({
      left: languageForFileName(props.leftName),
      right: languageForFileName(props.rightName),
    }),
    [props.leftName, props.rightName],
  );
  useEffect(() => {
    for (const language of [languages.left, languages.right]) {
      if (language !== null) void prepareLanguage(language);
    }
  }, [languages]);
  const syntax = useSyncExternalStore(subscribeSyntax, syntaxVersion, syntaxVersion);

  const look: RowLook = {
    showInlineDiff: options.showInlineDiff,
    showWhitespace: options.showWhitespace,
    languages,
    syntaxVersion: syntax,
    query: searchOpen ? query : '',
    caseSensitive,
    activeHit:
      searchState.kind === 'found'
        ? { position: searchState.position, side: searchState.side }
        : null,
    activeChange: cursor.position,
    marks: props.marks ?? null,
  };

  // Wrapped rows: each side's code cell keeps its own height, the row takes the taller.
  const [heights, setHeights] = useState<{ key: string; map: Heights }>({
    key: '',
    map: NO_HEIGHTS,
  });
  const heightsKey = `${wrap}:${viewport.width}:${unified}:${rowHeight}:${options.showWhitespace}`;
  const rowHeights = heights.key === heightsKey ? heights.map : NO_HEIGHTS;
  const layerRef = useRef<HTMLDivElement | null>(null);
  useLayoutEffect(() => {
    if (!wrap || layerRef.current === null) return;
    const measured = new Map<number, number>();
    for (const cell of layerRef.current.querySelectorAll<HTMLElement>(
      '.kv-diff-row[data-position] > .kv-diff-code',
    )) {
      const position = Number((cell.parentElement as HTMLElement).dataset.position);
      const height = Math.max(rowHeight, Math.ceil(cell.getBoundingClientRect().height));
      measured.set(position, Math.max(measured.get(position) ?? 0, height));
    }
    let changed = heights.key !== heightsKey;
    for (const [position, height] of measured) {
      if (rowHeights.get(position) !== height) changed = true;
    }
    if (!changed) return;
    setHeights((h) => {
      const base = h.key === heightsKey ? h.map : NO_HEIGHTS;
      const next = new Map(base);
      for (const [position, height] of measured) next.set(position, height);
      // Only the rows near the screen matter; the map never grows past them.
      if (next.size > 4 * (drawnLast - shown.first + 1) + 2 * OVERSCAN_ROWS) {
        for (const position of next.keys()) {
          if (position < shown.first || position > drawnLast) next.delete(position);
        }
      }
      return { key: heightsKey, map: next };
    });
  }, [
    wrap,
    heights.key,
    heightsKey,
    rowHeight,
    rowHeights,
    drawnLast,
    shown.first,
    rowsVersion,
    syntax,
  ]);

  // A search hit far along a long line is brought into view once its row is
  // drawn: sideways, or while lines wrap, down inside its tall row. After that
  // the reader's own scrolling stands.
  useLayoutEffect(() => {
    if (searchState.kind !== 'found' || layerRef.current === null) return;
    if (revealedHit.current === searchState) return;
    const pane = layerRef.current.querySelector<HTMLElement>(
      unified ? '.native-pane' : `.kv-diff-pane--${searchState.side}`,
    );
    const hit = pane?.querySelector<HTMLElement>('.kv-hit--active');
    if (!pane || !hit) return;
    const hitRect = hit.getBoundingClientRect();
    if (wrap) {
      const height = rowHeights.get(searchState.position);
      const row = hit.closest<HTMLElement>('.kv-diff-row');
      if (height === undefined || row === null) return;
      revealedHit.current = searchState;
      const paneRect = pane.getBoundingClientRect();
      if (hitRect.top >= paneRect.top && hitRect.bottom <= paneRect.bottom) return;
      // The hit's row at the top, moved up until the hit is a third of the way down.
      const inRow = hitRect.top - row.getBoundingClientRect().top;
      const above = Math.max(0, inRow - viewportHeight / 3);
      const offset = Math.min(rowHeight - 1, (above / height) * rowHeight);
      setTop(searchState.position * rowHeight + offset);
      return;
    }
    revealedHit.current = searchState;
    const gutter = pane.querySelector<HTMLElement>('.kv-diff-row .kv-diff-marker');
    const reserved = gutter ? gutter.offsetLeft + gutter.offsetWidth : 0;
    const paneLeft = pane.getBoundingClientRect().left;
    const left = hitRect.left - paneLeft + pane.scrollLeft;
    const visibleFrom = pane.scrollLeft + reserved;
    const visibleTo = pane.scrollLeft + pane.clientWidth;
    if (left >= visibleFrom && left + hitRect.width <= visibleTo) return;
    pane.scrollLeft = Math.max(0, left - reserved - HIT_MARGIN_PX);
  });

  const renderRow = props.renderRow ?? defaultRow;
  const panes: (Side | null)[] = unified ? [null] : ['left', 'right'];
  const rendered = (pane: Side | null) => {
    const out = [];
    for (let p = shown.first; p <= drawnLast; p += 1) {
      const [row] = source.rowsInRange(p, p);
      out.push(
        <Fragment key={p}>
          {renderRow({
            position: p,
            row,
            pane,
            look,
            height: wrap ? rowHeights.get(p) : undefined,
          })}
        </Fragment>,
      );
    }
    return out;
  };
  // The first row's share above the top edge, in its own (wrapped) height.
  const firstHeight = wrap ? (rowHeights.get(shown.first) ?? rowHeight) : rowHeight;
  const shift = (shown.offset / rowHeight) * firstHeight;

  const metrics = {
    scrollTop: top,
    clientHeight: viewportHeight,
    scrollHeight: Math.max(virtualHeight(geometry), viewportHeight),
  };
  const onMapJump = (fraction: number) => {
    forgetCursor();
    setTop(fraction * Math.max(0, virtualHeight(geometry) - viewportHeight));
  };
  const onGoToChange = (entry: ChangeEntry) => {
    setActiveOrdinal(entry.ordinal);
    setCursor({ position: entry.start, atFirst: entry.ordinal === 0, atLast: false });
    setTop(topForRow(entry.start, geometry));
  };
  const readError = source.readError();
  const banners =
    readError === null
      ? props.banners
      : [
          ...props.banners,
          { tone: 'warning' as const, text: `行を読み込めませんでした: ${readError}` },
        ];
  const hitLine =
    searchState.kind === 'found'
      ? (() => {
          const [row] = source.rowsInRange(searchState.position, searchState.position);
          if (!row) return null;
          return searchState.side === 'left' ? row.leftLineNo : row.rightLineNo;
        })()
      : null;
  const paneBody = props.decorations?.paneBody;

  return (
    <DiffScreen
      source={source}
      target={commandTarget}
      banners={banners}
      counter={
        props.counter ?? (
          <span className="kv-diff-counter">
            {source.changeCount === 0
              ? '差分なし'
              : `変更 ${source.changeCount.toLocaleString('ja-JP')} 行`}
          </span>
        )
      }
      toolbarExtras={props.toolbarExtras}
      showOptions={onOptionsChange !== null}
      search={
        searchOpen ? (
          <div className="native-search">
            <DiffSearchBar
              field={searchField}
              query={query}
              caseSensitive={caseSensitive}
              counter={searchCounterText(searchState, hitLine)}
              hasHits={query !== '' && searchState.kind !== 'searching'}
              onQueryChange={(q) => {
                setQuery(q);
                search.reset();
              }}
              onCaseSensitiveChange={(v) => {
                setCaseSensitive(v);
                search.reset();
              }}
              onStep={stepSearch}
              onClose={closeSearch}
            />
            {searchState.kind === 'searching' && (
              <button type="button" className="ghost-button" onClick={() => search.cancel()}>
                <X size={14} aria-hidden="true" />
                検索を中止
              </button>
            )}
          </div>
        ) : null
      }
      panes={
        <div
          ref={attachScroller}
          className="native-scroller"
          tabIndex={0}
          role="region"
          aria-label={`${props.leftName} / ${props.rightName}`}
          onScroll={onScroll}
          onKeyDown={onKeyDown}
          data-total-rows={total}
          data-held-rows={source.heldRows()}
        >
          <div ref={layerRef} className="native-layer" style={{ height: viewportHeight }}>
            {panes.map((pane) => {
              const body = paneBody?.(pane);
              return (
                <div
                  key={pane ?? 'unified'}
                  className={`kv-diff-pane native-pane${pane === null ? ' kv-diff-pane--unified' : ` kv-diff-pane--${pane}`}`}
                  aria-label={
                    pane === null ? '統合表示' : pane === 'left' ? props.leftName : props.rightName
                  }
                >
                  {body !== undefined && body !== null ? (
                    body
                  ) : (
                    <div
                      role="table"
                      aria-rowcount={total}
                      className="kv-diff-table"
                      style={{ transform: `translateY(${-shift}px)` }}
                    >
                      <div role="rowgroup">{rendered(pane)}</div>
                    </div>
                  )}
                </div>
              );
            })}
          </div>
          <div
            aria-hidden="true"
            style={{ height: Math.max(0, physicalHeight(geometry) - geometry.viewportHeight) }}
          />
        </div>
      }
      map={<BucketMap buckets={source.mapBuckets} metrics={metrics} onJump={onMapJump} />}
      activeChange={activeOrdinal}
      onGoToChange={onGoToChange}
      announcement={announcement}
      decorations={props.decorations}
      wrapped={wrap}
      className={props.className}
      rootProps={props.rootProps}
    />
  );
}
