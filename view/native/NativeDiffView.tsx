// A finished native comparison on screen: the counts and banners, previous
// and next change through the engine, the search through the engine, the
// diff map from the engine's buckets, and the rows of the whole result under
// one scroll bar, read block by block as they come into view.

import { ArrowDown, ArrowUp, Search, X } from 'lucide-react';
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type KeyboardEvent,
} from 'react';
import { commandTitle, ariaShortcut } from '../contract/command';
import { DiffBanner } from '../text/presentation/DiffBanners';
import { DiffSearchBar } from '../text/presentation/DiffSearchBar';
import {
  nextChangeCommand,
  openSearchCommand,
  previousChangeCommand,
  type DiffCommandTarget,
} from '../text/presentation/diffCommands';
import { identicalBannerText, lineEndingBannerText } from '../text/presentation/diffTexts';
import { languageForFileName } from '../text/presentation/languages';
import {
  prepareLanguage,
  subscribeSyntax,
  syntaxVersion,
} from '../text/presentation/syntaxHighlighter';
import { DEFAULT_ROW_HEIGHT, type DiffViewOptions } from '../text/presentation/viewOptions';
import { invokeCommand } from './bridge';
import type { NativeEngineApi } from './nativeApi';
import { rowCountOf } from './nativeChecks';
import type { ComparisonSummary, Layout } from './nativeCommands';
import { NativeDiffMap } from './NativeDiffMap';
import { BLOCK_ROWS, NativeRowCache } from './nativeRowCache';
import {
  encodingLabelText,
  encodingOnlyBannerText,
  encodingTitleText,
  invalidBytesBannerText,
} from './nativeEncoding';
import { NativeRow, type PaneSide, type RowLook } from './NativeRows';
import {
  clampTop,
  physicalFromVirtual,
  physicalHeight,
  topForRow,
  virtualFromPhysical,
  virtualHeight,
  visibleRows,
  type ScrollGeometry,
} from './nativeScroll';
import { NativeSearch, searchCounterText, type NativeSearchApi } from './nativeSearch';
import './nativeText.css';
import { groupDigits } from '../contract/numberText';

/** Digits grouped by three. */
export const grouped = groupDigits;

const IS_MAC = typeof navigator !== 'undefined' && /Mac/.test(navigator.platform);
/** Rows read beyond the screen's edges, so that a short scroll finds them ready. */
const OVERSCAN_ROWS = 40;

export const bridgeSearchApi: NativeSearchApi = {
  start: (args) => invokeCommand('native_start_search', args),
  status: (searchId) => invokeCommand('native_get_search_status', { searchId }),
  cancel: (searchId) => invokeCommand('native_cancel_search', { searchId }).then(() => undefined),
  release: (searchId) => invokeCommand('native_release_search', { searchId }).then(() => undefined),
};

/** Where the view registers what the window's keys act on (the tab's results store). */
export interface CommandTargetSink {
  setCommandTarget(owner: object, target: (() => DiffCommandTarget) | null): void;
}

export interface NativeDiffViewProps {
  readonly api: NativeEngineApi;
  readonly searchApi: NativeSearchApi;
  readonly sessionId: string;
  readonly summary: ComparisonSummary;
  readonly leftName: string;
  readonly rightName: string;
  readonly options: Pick<DiffViewOptions, 'unified' | 'showInlineDiff' | 'showWhitespace'>;
  readonly onOptionsChange: (change: Partial<DiffViewOptions>) => void;
  readonly active: boolean;
  readonly results?: CommandTargetSink;
}

function useViewportHeight(element: HTMLElement | null): number {
  const [height, setHeight] = useState(600);
  useLayoutEffect(() => {
    if (element === null) return;
    const measure = () => {
      if (element.clientHeight > 0) setHeight(element.clientHeight);
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return height;
}

/** Where the previous/next buttons can still go, learned from the engine's answers. */
interface ChangeCursor {
  readonly position: number | null;
  readonly atFirst: boolean;
  readonly atLast: boolean;
}

/** A new result or layout starts at the top with no change or hit chosen, as the diff view does. */
export function NativeDiffView(props: NativeDiffViewProps) {
  const layout: Layout = props.options.unified ? 'unified' : 'split';
  return <NativeDiffLayout key={`${props.sessionId}:${layout}`} {...props} layout={layout} />;
}

function NativeDiffLayout(props: NativeDiffViewProps & { readonly layout: Layout }) {
  const { api, sessionId, summary, options, layout } = props;
  const total = rowCountOf(summary, layout);
  const rowHeight = DEFAULT_ROW_HEIGHT;

  const cache = useMemo(
    () =>
      new NativeRowCache(layout, total, (start, limit) =>
        api.getPage(sessionId, layout, start, limit),
      ),
    [api, sessionId, layout, total],
  );
  useEffect(() => () => cache.dispose(), [cache]);
  useSyncExternalStore(cache.subscribe, cache.getVersion, cache.getVersion);

  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const scrollerRef = useRef<HTMLDivElement | null>(null);
  const attachScroller = useCallback((element: HTMLDivElement | null) => {
    scrollerRef.current = element;
    setScroller(element);
  }, []);
  const viewportHeight = useViewportHeight(scroller);
  const geometry: ScrollGeometry = useMemo(
    () => ({ total, rowHeight, viewportHeight }),
    [total, rowHeight, viewportHeight],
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

  const [cursor, setCursor] = useState<ChangeCursor>({
    position: null,
    atFirst: true,
    atLast: summary.changeCount === 0,
  });
  const canStepTo = {
    previous: summary.changeCount > 0 && !cursor.atFirst,
    next: summary.changeCount > 0 && !cursor.atLast,
  };
  // The user scrolled away from the change last jumped to: steps start from the screen again.
  const forgetCursor = useCallback(() => {
    setCursor((c) =>
      c.position === null && !c.atFirst && !c.atLast
        ? c
        : { position: null, atFirst: false, atLast: false },
    );
  }, []);

  const rows = visibleRows(top, geometry);
  useEffect(() => {
    cache.show(Math.max(0, rows.first - OVERSCAN_ROWS), rows.last + OVERSCAN_ROWS);
  }, [cache, rows.first, rows.last]);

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

  // Previous and next change, asked of the engine.
  const [navNote, setNavNote] = useState('');
  const step = useCallback(
    (direction: 'next' | 'previous') => {
      // Without a change chosen, the steps start from the screen: next after its
      // first row, previous before the row below its last.
      const shown = visibleRows(topRef.current, geometry);
      const from = cursor.position ?? (direction === 'next' ? shown.first - 1 : shown.last + 1);
      api
        .findChange(sessionId, layout, from < 0 ? null : from, direction)
        .then((found) => {
          if (found === null) {
            setCursor((c) => ({ ...c, [direction === 'next' ? 'atLast' : 'atFirst']: true }));
            setNavNote(direction === 'next' ? '次の差分はありません' : '前の差分はありません');
            return;
          }
          setNavNote('');
          setCursor({ position: found, atFirst: false, atLast: false });
          setTop(topForRow(found, geometry));
        })
        .catch((error: unknown) => setNavNote(error instanceof Error ? error.message : ''));
    },
    [api, sessionId, layout, cursor.position, geometry, setTop],
  );

  // Search, run by the engine over the whole result.
  const search = useMemo(
    () =>
      new NativeSearch({
        api: props.searchApi,
        sessionId,
        layout,
        wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
      }),
    [props.searchApi, sessionId, layout],
  );
  useEffect(() => () => search.close(), [search]);
  const searchState = useSyncExternalStore(search.subscribe, search.getState, search.getState);
  const [searchOpen, setSearchOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [caseSensitive, setCaseSensitive] = useState(false);
  const searchField = useRef<HTMLInputElement>(null);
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
      here ?? (direction === 1 ? Math.floor(topRef.current / rowHeight) - 1 : rows.first + 1);
    void search
      .run({
        query,
        caseSensitive,
        direction: direction === 1 ? 'next' : 'previous',
        from: from < 0 ? null : from,
      })
      .then((state) => {
        if (state.kind === 'found') setTop(topForRow(state.position, geometry));
      });
  };
  const closeSearch = () => {
    search.reset();
    setQuery('');
    setSearchOpen(false);
  };

  // The window's keys (Alt+↓, Alt+↑, Ctrl+F) reach this view through its command target.
  const commandTarget: DiffCommandTarget = {
    activeIndex: cursor.atFirst ? 0 : 1,
    hunkCount: summary.changeCount === 0 ? 0 : (cursor.atFirst ? 0 : 1) + (cursor.atLast ? 1 : 2),
    step,
    openSearch,
    options: {
      ...options,
      changesOnly: false,
      foldUnchanged: false,
      foldContext: 3,
      wrapLines: false,
      rowHeight,
    },
    changeOptions: (next) =>
      props.onOptionsChange({
        unified: next.unified,
        showInlineDiff: next.showInlineDiff,
        showWhitespace: next.showWhitespace,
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
  };

  const panes: (PaneSide | null)[] = layout === 'unified' ? [null] : ['left', 'right'];
  const rendered = (pane: PaneSide | null) => {
    const out = [];
    for (let p = rows.first; p <= rows.last; p += 1) {
      out.push(<NativeRow key={p} position={p} row={cache.rowAt(p)} pane={pane} look={look} />);
    }
    return out;
  };

  const { stats } = summary;
  const eolBanner = lineEndingBannerText(summary.leftEol, summary.rightEol);
  const encodingBanners = [encodingOnlyBannerText(summary), invalidBytesBannerText(summary)];
  const encodingLabel = encodingLabelText(summary);
  const metrics = {
    scrollTop: top,
    clientHeight: viewportHeight,
    scrollHeight: Math.max(virtualHeight(geometry), viewportHeight),
  };
  const onMapJump = (fraction: number) => {
    forgetCursor();
    jumpToFraction(fraction);
  };
  const jumpToFraction = (fraction: number) =>
    setTop(fraction * (virtualHeight(geometry) - viewportHeight));
  const readError = cache.error();
  const hitLine =
    searchState.kind === 'found'
      ? (() => {
          const row = cache.rowAt(searchState.position);
          if (!row) return null;
          return searchState.side === 'left' ? row.leftLineNo : row.rightLineNo;
        })()
      : null;

  return (
    <div className="kv-diff-view native-diff-view" data-native-session={sessionId}>
      <div className="kv-diff-header">
        {summary.changeCount === 0 && (
          <DiffBanner tone="identical" text={identicalBannerText(total)} />
        )}
        {eolBanner !== null && <DiffBanner tone="warning" text={eolBanner} />}
        {encodingBanners.map(
          (text) => text !== null && <DiffBanner key={text} tone="warning" text={text} />,
        )}
        {readError !== null && (
          <DiffBanner
            tone="warning"
            text={`行を読み込めませんでした: ${readError instanceof Error ? readError.message : String(readError)}`}
          />
        )}
        <div className="kv-diff-navbar">
          <span className="native-counts" aria-label="差分の件数">
            <span className="native-count native-count--added">+{grouped(stats.added)}</span>
            <span className="native-count native-count--removed">−{grouped(stats.removed)}</span>
            <span className="native-count native-count--modified">~{grouped(stats.modified)}</span>
            <span className="native-count">全 {grouped(total)} 行</span>
          </span>
          {encodingLabel !== null && (
            <span className="native-encoding" title={encodingTitleText(summary) ?? undefined}>
              {encodingLabel}
            </span>
          )}
          {(
            [
              [previousChangeCommand, 'previous'],
              [nextChangeCommand, 'next'],
            ] as const
          ).map(([command, direction]) => (
            <button
              key={command.id}
              type="button"
              className="kv-diff-icon-button"
              title={commandTitle(command, IS_MAC)}
              aria-label={command.label}
              aria-keyshortcuts={command.shortcuts[0] && ariaShortcut(command.shortcuts[0], IS_MAC)}
              disabled={!canStepTo[direction]}
              onClick={() => step(direction)}
            >
              {command === nextChangeCommand ? (
                <ArrowDown size={16} aria-hidden="true" />
              ) : (
                <ArrowUp size={16} aria-hidden="true" />
              )}
            </button>
          ))}
          <button
            type="button"
            className="kv-diff-icon-button"
            title={commandTitle(openSearchCommand, IS_MAC)}
            aria-label={openSearchCommand.label}
            onClick={openSearch}
          >
            <Search size={16} aria-hidden="true" />
          </button>
          <span className="kv-diff-counter native-nav-note" aria-live="polite">
            {navNote}
          </span>
          <span className="toolbar-spacer" />
          <div className="kv-diff-options" role="group" aria-label="表示設定">
            {(
              [
                ['unified', '統合表示'],
                ['showInlineDiff', '行内の差分を強調'],
                ['showWhitespace', '空白文字を表示'],
              ] as const
            ).map(([flag, label]) => (
              <label key={flag} className="kv-diff-option">
                <input
                  type="checkbox"
                  checked={options[flag]}
                  onChange={() => props.onOptionsChange({ [flag]: !options[flag] })}
                />
                {label}
              </label>
            ))}
          </div>
        </div>
        {searchOpen && (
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
        )}
      </div>
      <div className="kv-diff-body">
        <div
          ref={attachScroller}
          className="native-scroller"
          tabIndex={0}
          role="region"
          aria-label={`${props.leftName} / ${props.rightName}`}
          onScroll={onScroll}
          onKeyDown={onKeyDown}
          data-total-rows={total}
          data-held-rows={cache.heldRows()}
          data-block-rows={BLOCK_ROWS}
        >
          <div className="native-layer" style={{ height: viewportHeight }}>
            {panes.map((pane) => (
              <div
                key={pane ?? 'unified'}
                className={`kv-diff-pane native-pane${pane === null ? ' kv-diff-pane--unified' : ` kv-diff-pane--${pane}`}`}
                aria-label={
                  pane === null ? '統合表示' : pane === 'left' ? props.leftName : props.rightName
                }
              >
                <div
                  role="table"
                  aria-rowcount={total}
                  className="kv-diff-table"
                  style={{ transform: `translateY(${-rows.offset}px)` }}
                >
                  <div role="rowgroup">{rendered(pane)}</div>
                </div>
              </div>
            ))}
          </div>
          <div
            aria-hidden="true"
            style={{ height: Math.max(0, physicalHeight(geometry) - viewportHeight) }}
          />
        </div>
        <NativeDiffMap
          buckets={layout === 'unified' ? summary.unifiedChangeBuckets : summary.splitChangeBuckets}
          metrics={metrics}
          onJump={onMapJump}
        />
      </div>
    </div>
  );
}
