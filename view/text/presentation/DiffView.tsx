// The diff view of a text comparison: split or unified panes over any
// TextDiffResult, with folding, hunk navigation, the diff map and search.
// The models do the work; this component keeps the view's own state (active
// hunk, expanded folds, search) and publishes to the tab's results store.

import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
} from 'react';
import type { TextDiffResult } from '../textDiffTypes';
import { DiffEmptyState } from './DiffBanners';
import { DiffMap } from './DiffMap';
import { DiffScreen, type ScreenBanner } from './DiffScreen';
import { DiffPane } from './DiffPane';
import type { LineNumberHooks, RowEnvironment } from './DiffRows';
import { DiffSearchBar } from './DiffSearchBar';
import type { Side } from './diffSides';
import { hitAt, searchCounterText, stepHitIndex } from './diffSearch';
import { identicalBannerText, lineEndingBannerText, lineEndingsDiffer } from './diffTexts';
import { buildDisplayLayout, displayIndexForRow, findRowForLine } from './displayItems';
import { scrollTopForFraction } from './diffMapGeometry';
import { computeFoldBlocks, foldBlockContaining, type FoldBlock } from './foldBlocks';
import { computeHunks, hunkIndexForRow } from './hunks';
import { languageForFileName } from './languages';
import {
  activeHunkForScroll,
  hunkNearestFraction,
  JUMP_OFFSET_PX,
  jumpScrollTop,
  stepHunkIndex,
  type StepDirection,
} from './navigation';
import { memoryRowSource } from './memoryRowSource';
import { foldMovedOrigins, movedView } from './movedRows';
import { useMovedBlocks } from './useMovedBlocks';
import { buildNavigation } from './outline';
import { useAnnouncer } from './screenAnnouncer';
import type { ScreenDecorations } from './screenDecorations';
import type { DiffCommandTarget } from './diffCommands';
import type { DiffResultsPublisher } from './resultsPublisher';
import { prepareLanguage, subscribeSyntax, syntaxVersion } from './syntaxHighlighter';
import { deriveUnifiedRows } from './unifiedRows';
import { useDiffSearch } from './useDiffSearch';
import { usePaneScroll } from './usePaneScroll';
import { useResultsPublishing } from './useResultsPublishing';
import { useViewOptions } from './useViewOptions';
import type { DiffViewOptions } from './viewOptions';
import { geometryWindow, type RowGeometry } from './rowGeometry';
import { useWrappedRows } from './useWrappedRows';
import { UNMEASURED_ROWS, virtualWindow } from './virtualWindow';
import './diffTheme.css';
import './diffView.css';

export interface DiffViewProps {
  readonly result: TextDiffResult;
  readonly leftName: string;
  readonly rightName: string;
  /** False before the user has given any input: then the empty state shows. */
  readonly filesLoaded: boolean;
  readonly options?: Partial<DiffViewOptions>;
  /** When given, the view shows switches for its options and reports changes here. */
  readonly onOptionsChange?: (options: DiffViewOptions) => void;
  /** False while the tab's panel is hidden: its commands are not offered then. */
  readonly active?: boolean;
  readonly results?: DiffResultsPublisher;
  readonly lineNumberHooks?: LineNumberHooks;
  /** What a feature adds to the rows: gutter slots, row classes, a pane's body. */
  readonly decorations?: ScreenDecorations;
  /**
   * New rows come from an edit of the texts shown (a copied change, typing):
   * the view stays where it is and on the change it was on.
   */
  readonly keepPlace?: boolean;
  /** The comparison ignored whitespace (a moved block's own diff does too). */
  readonly ignoreWhitespace?: boolean;
}

interface ScrollRequest {
  readonly rowIndex: number;
  readonly side: Side;
  readonly smooth: boolean;
}

const NO_BLOCKS: readonly FoldBlock[] = [];
const NO_IDS: ReadonlySet<string> = new Set();

// Outline revisions number the results a view has shown, so that the side
// panels can tell a new result from a re-render of the same one.
const revisions = new WeakMap<object, number>();
let lastRevision = 0;
function revisionOf(rows: object): number {
  let revision = revisions.get(rows);
  if (revision === undefined) {
    lastRevision += 1;
    revision = lastRevision;
    revisions.set(rows, revision);
  }
  return revision;
}

function windowHeight(): number | null {
  return typeof window !== 'undefined' && window.innerHeight > 0 ? window.innerHeight : null;
}

export function DiffView(props: DiffViewProps) {
  const { result, leftName, rightName, results, active = true } = props;
  const rows = result.lines;
  const options = useViewOptions(props.options);
  const { rowHeight, unified, changesOnly } = options;
  const folding = options.foldUnchanged && !changesOnly;
  const context = options.foldContext;

  // The unified view shows a moved block once, at its new place.
  const moves = useMemo(() => movedView(result.movedBlocks), [result.movedBlocks]);
  const unifiedRows = useMemo(
    () => (unified ? foldMovedOrigins(deriveUnifiedRows(rows), rows, moves) : null),
    [rows, unified, moves],
  );
  const hunks = useMemo(() => computeHunks(rows), [rows]);
  const blocks = useMemo(
    () => (folding ? computeFoldBlocks(rows, context) : NO_BLOCKS),
    [rows, folding, context],
  );

  // Expanded folds belong to one set of rows and one context.
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(NO_IDS);
  const [foldKey, setFoldKey] = useState({ rows, context });
  if (foldKey.rows !== rows || foldKey.context !== context) {
    setFoldKey({ rows, context });
    setExpanded(NO_IDS);
  }
  const expand = (blockId: string) =>
    setExpanded((current) => (current.has(blockId) ? current : new Set([...current, blockId])));
  const toggleFold = useCallback(
    (blockId: string) =>
      setExpanded((current) => {
        const next = new Set(current);
        if (!next.delete(blockId)) next.add(blockId);
        return next;
      }),
    [],
  );

  // The active hunk starts again at the first one for new rows or names.
  const [nav, setNav] = useState({ rows, leftName, rightName, index: 0 });
  const navCurrent = nav.rows === rows && nav.leftName === leftName && nav.rightName === rightName;
  const keepPlace =
    props.keepPlace === true && nav.leftName === leftName && nav.rightName === rightName;
  if (!navCurrent) setNav({ rows, leftName, rightName, index: keepPlace ? nav.index : 0 });
  const activeIndex =
    navCurrent || keepPlace ? Math.min(nav.index, Math.max(0, hunks.length - 1)) : 0;
  const setActiveIndex = useCallback(
    (index: number) =>
      setNav((current) => (current.index === index ? current : { ...current, index })),
    [],
  );

  // A new query goes to its first hit, and the counter follows it there.
  const search = useDiffSearch({
    rows,
    unified,
    changesOnly,
    onFirstHit: (hit) => setActiveIndex(hunkIndexForRow(hunks, hit.rowIndex)),
  });
  const { hits, activeHit } = search;
  const activeHitRow = hitAt(hits, activeHit)?.rowIndex;
  const activeHitBlock =
    activeHitRow === undefined ? undefined : foldBlockContaining(blocks, activeHitRow);

  // The fold holding the active hit opens while the hit is active, so that
  // typing a query shows its hits without opening folds for good.
  const shownExpanded = useMemo(() => {
    if (activeHitBlock === undefined || expanded.has(activeHitBlock.id)) return expanded;
    return new Set([...expanded, activeHitBlock.id]);
  }, [expanded, activeHitBlock]);

  const layout = useMemo(
    () =>
      buildDisplayLayout({
        rows,
        unifiedRows,
        hunks,
        blocks,
        expanded: shownExpanded,
        changesOnly,
      }),
    [rows, unifiedRows, hunks, blocks, shownExpanded, changesOnly],
  );
  const items = layout.items;

  // Wrapped lines: rows of their own heights, else every row is rowHeight tall.
  // A user's scroll moves the active hunk, with wrapped lines by the item at the top.
  const geometryNow = useRef<RowGeometry | null>(null);
  const scroll = usePaneScroll((top) => {
    const g = geometryNow.current;
    const fixedTop = g ? g.indexAt(top) * rowHeight : top;
    setActiveIndex(activeHunkForScroll(layout.hunkFirstDisplay, fixedTop, rowHeight));
  });
  const { scrollTo } = scroll;
  const wrap = useWrappedRows(
    options.wrapLines,
    items,
    rows,
    rowHeight,
    scroll.scrollTop,
    scroll.viewportHeight,
  );
  const { geometry } = wrap;
  useLayoutEffect(() => {
    geometryNow.current = geometry;
  });
  const jumpTop = useCallback(
    (index: number) =>
      geometry
        ? Math.max(0, geometry.offsetOf(index) - JUMP_OFFSET_PX)
        : jumpScrollTop(index, rowHeight),
    [geometry, rowHeight],
  );
  const { attachPane: attachScroll } = scroll;
  const { attachPane: attachWrap } = wrap;
  const attachPane = useCallback(
    (element: HTMLDivElement | null) => {
      const detachScroll = attachScroll(element);
      const detachWrap = attachWrap(element);
      return () => {
        detachScroll?.();
        detachWrap?.();
      };
    },
    [attachScroll, attachWrap],
  );

  // Scrolls wait for the layout they need (a fold may open first).
  const [scrollRequest, setScrollRequest] = useState<ScrollRequest | null>(null);
  const handledRequest = useRef<ScrollRequest | null>(null);
  useLayoutEffect(() => {
    if (scrollRequest === null || handledRequest.current === scrollRequest) return;
    handledRequest.current = scrollRequest;
    const { rowIndex, side, smooth } = scrollRequest;
    const index = displayIndexForRow(layout, rows, rowIndex, side, unified);
    if (index >= 0) scrollTo(jumpTop(index), smooth);
  }, [scrollRequest, layout, rows, unified, jumpTop, scrollTo]);

  // A new result opens at its first change, which the counter already names;
  // rows that follow an edit of the same texts keep the view where it is.
  const shownNames = useRef({ leftName, rightName });
  useLayoutEffect(() => {
    const sameNames =
      shownNames.current.leftName === leftName && shownNames.current.rightName === rightName;
    shownNames.current = { leftName, rightName };
    if (props.keepPlace === true && sameNames) return;
    const first = hunks[0];
    const index =
      first === undefined ? -1 : displayIndexForRow(layout, rows, first.start, 'left', unified);
    scrollTo(index > 0 ? jumpTop(index) : 0, false);
    // Only a new result or new names move the view; a layout switch keeps its place below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [rows, leftName, rightName, scrollTo]);

  const shownHits = useRef(hits);
  useLayoutEffect(() => {
    if (shownHits.current === hits) return;
    shownHits.current = hits;
    const hit = hitAt(hits, 0);
    if (hit === undefined) return;
    const index = displayIndexForRow(layout, rows, hit.rowIndex, hit.side, unified);
    if (index >= 0) scrollTo(jumpTop(index), false);
  }, [hits, layout, rows, unified, jumpTop, scrollTo]);

  const goToHunk = (index: number, smooth: boolean) => {
    const hunk = hunks[index];
    if (hunk === undefined) return;
    setActiveIndex(index);
    setScrollRequest({ rowIndex: hunk.start, side: 'left', smooth });
  };

  const step = (direction: StepDirection) => {
    if (hunks.length === 0) return;
    goToHunk(stepHunkIndex(activeIndex, hunks.length, direction), true);
  };

  const goToHit = (index: number) => {
    const hit = hitAt(hits, index);
    if (hit === undefined) return;
    const block = foldBlockContaining(blocks, hit.rowIndex);
    if (block !== undefined) expand(block.id);
    search.setActiveHit(index);
    setActiveIndex(hunkIndexForRow(hunks, hit.rowIndex));
    setScrollRequest({ rowIndex: hit.rowIndex, side: hit.side, smooth: false });
  };

  const closeSearch = () => {
    // Whatever the search opened stays open once the user is done with it.
    if (activeHitBlock !== undefined) expand(activeHitBlock.id);
    search.closeBar();
  };

  const reveal = (side: Side, line: number): boolean => {
    const rowIndex = findRowForLine(rows, side, line);
    if (rowIndex === -1) return false;
    const block = foldBlockContaining(blocks, rowIndex);
    if (block !== undefined) expand(block.id);
    setActiveIndex(hunkIndexForRow(hunks, rowIndex));
    setScrollRequest({ rowIndex, side, smooth: false });
    return true;
  };

  const onMapJump = (fraction: number) => {
    scrollTo(scrollTopForFraction(fraction, scroll.metrics()), false);
    if (hunks.length > 0) {
      setActiveIndex(hunkNearestFraction(layout.hunkFirstDisplay, fraction, items.length));
    }
  };

  const { onOptionsChange } = props;
  const commandTarget: DiffCommandTarget = {
    activeIndex,
    hunkCount: hunks.length,
    step,
    openSearch: search.openBar,
    options,
    changeOptions: onOptionsChange ?? null,
  };
  const latestTarget = useRef(commandTarget);
  useLayoutEffect(() => {
    latestTarget.current = commandTarget;
  });
  useEffect(() => {
    if (!results || !active) return;
    const owner = {};
    results.setCommandTarget(owner, () => latestTarget.current);
    return () => results.setCommandTarget(owner, null);
  }, [results, active]);

  // A switch of layout (split or unified, folding, changed rows only) keeps the
  // active hunk active and where the reader saw it: at the same height when it
  // was on screen, at its jump position otherwise.
  const shownLayout = useRef({ unified, changesOnly, folding, layout, top: scroll.scrollTop });
  useLayoutEffect(() => {
    const before = shownLayout.current;
    shownLayout.current = { unified, changesOnly, folding, layout, top: scroll.scrollTop };
    const switched =
      before.unified !== unified ||
      before.changesOnly !== changesOnly ||
      before.folding !== folding;
    if (!switched || hunks.length === 0) return;
    const oldFirst = before.layout.hunkFirstDisplay[activeIndex];
    const newFirst = layout.hunkFirstDisplay[activeIndex];
    if (newFirst === undefined) return;
    const offset = oldFirst === undefined ? null : oldFirst * rowHeight - before.top;
    const visible =
      offset !== null && offset >= 0 && offset < (scroll.viewportHeight ?? 0) - rowHeight;
    scrollTo(visible ? newFirst * rowHeight - offset : jumpScrollTop(newFirst, rowHeight), false);
  });

  const eolDiffer = lineEndingsDiffer(result.leftEol, result.rightEol);
  const source = useMemo(
    () =>
      memoryRowSource({
        rows,
        hunks,
        leftName,
        rightName,
        lineEndingsDiffer: eolDiffer,
        revision: revisionOf(rows),
        ...(result.movedBlocks === undefined ? {} : { moved: moves }),
      }),
    [rows, hunks, leftName, rightName, eolDiffer, result.movedBlocks, moves],
  );
  const outline = useMemo(() => source.outline(activeIndex)!, [source, activeIndex]);
  const announcer = useAnnouncer();
  const movedBlocks = useMovedBlocks({
    result,
    base: props.decorations,
    reveal,
    announce: announcer.announce,
    ignoreWhitespace: props.ignoreWhitespace ?? false,
    showWhitespace: options.showWhitespace,
  });
  const navigation = useMemo(
    () => buildNavigation(hunks.length, activeIndex),
    [hunks.length, activeIndex],
  );
  useResultsPublishing(results, outline, navigation, {
    goToItem: (id) => {
      const index = hunks.findIndex((hunk) => hunk.id === id);
      if (index !== -1) goToHunk(index, true);
    },
    step,
    reveal,
  });

  // Syntax colouring.
  const languages = useMemo(
    () => ({ left: languageForFileName(leftName), right: languageForFileName(rightName) }),
    [leftName, rightName],
  );
  useEffect(() => {
    for (const language of [languages.left, languages.right]) {
      if (language !== null) void prepareLanguage(language);
    }
  }, [languages]);
  const syntax = useSyncExternalStore(subscribeSyntax, syntaxVersion, syntaxVersion);

  const { showInlineDiff, showWhitespace } = options;
  const { lineNumberHooks } = props;
  const env = useMemo<RowEnvironment>(
    () => ({
      rows,
      hits,
      activeHit,
      showInlineDiff,
      showWhitespace,
      languages,
      syntaxVersion: syntax,
      lineNumberHooks,
      onToggleFold: toggleFold,
    }),
    [
      rows,
      hits,
      activeHit,
      showInlineDiff,
      showWhitespace,
      languages,
      syntax,
      lineNumberHooks,
      toggleFold,
    ],
  );

  if (rows.length === 0 && !props.filesLoaded) {
    return (
      <div className="kv-diff-view">
        <DiffEmptyState />
      </div>
    );
  }

  const win = geometry
    ? geometryWindow(geometry, scroll.scrollTop, scroll.viewportHeight, UNMEASURED_ROWS)
    : virtualWindow(
        items.length,
        rowHeight,
        scroll.scrollTop,
        // Before the panes are measured the window's height stands in: no pane is taller.
        scroll.viewportHeight ?? windowHeight(),
      );
  const metrics = {
    scrollTop: scroll.scrollTop,
    clientHeight: scroll.viewportHeight ?? 0,
    scrollHeight: geometry ? geometry.total : items.length * rowHeight,
  };
  const eolBanner = lineEndingBannerText(result.leftEol, result.rightEol);
  const paneProps = {
    items,
    window: win,
    rowHeight,
    activeHunk: hunks[activeIndex],
    env,
    geometry,
    attachPane,
    onScroll: scroll.onPaneScroll,
    onInput: scroll.onPaneInput,
  };
  const leftLabel = `左: ${leftName || '変更前'}`;
  const rightLabel = `右: ${rightName || '変更後'}`;

  const banners: ScreenBanner[] = [];
  if (hunks.length === 0)
    banners.push({ tone: 'identical', text: identicalBannerText(rows.length) });
  if (eolBanner !== null) banners.push({ tone: 'warning', text: eolBanner });

  return (
    <DiffScreen
      source={source}
      target={commandTarget}
      banners={banners}
      showOptions={onOptionsChange !== undefined}
      search={
        search.open ? (
          <DiffSearchBar
            field={search.field}
            query={search.query}
            caseSensitive={search.caseSensitive}
            counter={searchCounterText(search.hitsQuery, hits.count, activeHit)}
            hasHits={hits.count > 0}
            onQueryChange={search.setQuery}
            onCaseSensitiveChange={search.setCaseSensitive}
            onStep={(direction) => goToHit(stepHitIndex(activeHit, hits.count, direction))}
            onClose={closeSearch}
          />
        ) : null
      }
      panes={
        unified ? (
          <DiffPane {...paneProps} pane={null} label={`${leftLabel} / ${rightLabel}`} />
        ) : (
          <>
            <DiffPane {...paneProps} pane="left" label={leftLabel} />
            <DiffPane {...paneProps} pane="right" label={rightLabel} />
          </>
        )
      }
      overlay={movedBlocks.panel}
      map={
        <DiffMap
          items={items}
          rows={rows}
          metrics={metrics}
          onJump={onMapJump}
          moved={movedBlocks.view}
        />
      }
      activeChange={hunks.length === 0 ? -1 : activeIndex}
      onGoToChange={(entry) => goToHunk(entry.ordinal, true)}
      announcement={announcer.announcement}
      decorations={movedBlocks.decorations}
      wrapped={geometry !== null}
    />
  );
}
