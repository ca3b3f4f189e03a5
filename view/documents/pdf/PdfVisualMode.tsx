// The visual mode of a PDF pair: both files opened for drawing, the current
// page of each side rendered on white and cached, the two images compared,
// with the page-count banner, the pager and the page outline.

import { useEffect, useLayoutEffect, useRef, useState, type ComponentType } from 'react';
import type { ResultsSlots as ResultsStore } from '../../contract/resultsSlots';
import { openPdfPages, type PdfPages } from './pdfPages';
import {
  clampPage,
  LOADING_MESSAGE,
  missingPageMessage,
  NEXT_PAGE,
  OPEN_FAILED_MESSAGE,
  pageCountBanner,
  pageImageName,
  pageNavigation,
  pageOfItem,
  pagerLabel,
  pdfOutline,
  PREVIOUS_PAGE,
  RENDER_FAILED_MESSAGE,
  renderingMessage,
  type OpenState,
  type PdfSide,
} from './pdfVisualModel';
import { RichFileParseError } from './richFileParseError';

export interface PagePairProps {
  readonly leftUrl: string;
  readonly rightUrl: string;
  readonly leftName: string;
  readonly rightName: string;
}

export interface PdfVisualModeProps {
  readonly leftFile: Blob;
  readonly rightFile: Blob;
  readonly leftName: string;
  readonly rightName: string;
  readonly results?: ResultsStore;
  /** Shows two rendered pages compared as images. */
  readonly PagePair: ComponentType<PagePairProps>;
  /** Opens a file for drawing; tests hand in their own. */
  readonly open?: (file: Blob) => Promise<PdfPages>;
}

type Rendered = { readonly url: string } | { readonly error: string };
const SIDES: readonly PdfSide[] = ['left', 'right'];

function openMessage(error: unknown): string {
  if (error instanceof RichFileParseError) return error.message;
  if (error instanceof Error && error.name === 'PasswordException') {
    return '暗号化PDFはパスワード入力に未対応のため未検査です。';
  }
  return OPEN_FAILED_MESSAGE;
}

const renderMessage = (error: unknown) =>
  error instanceof Error && error.message !== ''
    ? `${RENDER_FAILED_MESSAGE}（${error.message}）`
    : RENDER_FAILED_MESSAGE;

export function PdfVisualMode({
  leftFile,
  rightFile,
  leftName,
  rightName,
  results,
  PagePair,
  open = openPdfPages,
}: PdfVisualModeProps) {
  const [opened, setOpened] = useState<OpenState>({ phase: 'opening' });
  const documents = useRef<Record<PdfSide, PdfPages | null>>({ left: null, right: null });
  const [page, setPage] = useState(1);
  // Rendered pages by side and number, for as long as these files stay open here.
  const [cache, setCache] = useState<ReadonlyMap<string, Rendered>>(new Map());

  // Other files start over: opening, page 1, nothing drawn yet.
  const [files, setFiles] = useState({ leftFile, rightFile });
  if (files.leftFile !== leftFile || files.rightFile !== rightFile) {
    setFiles({ leftFile, rightFile });
    setOpened({ phase: 'opening' });
    setPage(1);
    setCache(new Map());
  }

  useEffect(() => {
    let live = true;
    const pending = [open(leftFile), open(rightFile)] as const;
    Promise.all(pending).then(
      ([left, right]) => {
        documents.current = { left, right };
        if (live)
          setOpened({ phase: 'open', leftCount: left.pageCount, rightCount: right.pageCount });
      },
      (error: unknown) => {
        if (live) setOpened({ phase: 'failed', message: openMessage(error) });
      },
    );
    return () => {
      live = false;
      documents.current = { left: null, right: null };
      // Whatever opened is let go, also what finished opening after the files changed.
      for (const p of pending) void p.then((d) => d.close()).catch(() => undefined);
    };
  }, [leftFile, rightFile, open]);

  const counts =
    opened.phase === 'open' ? { left: opened.leftCount, right: opened.rightCount } : null;
  const max = counts ? Math.max(counts.left, counts.right) : 0;

  useEffect(() => {
    if (!counts) return;
    let live = true;
    for (const side of SIDES) {
      const key = `${side}:${page}`;
      const document = documents.current[side];
      if (!document || page > counts[side] || cache.has(key)) continue;
      document.render(page).then(
        (url) => live && setCache((c) => new Map(c).set(key, { url })),
        (error: unknown) =>
          live && setCache((c) => new Map(c).set(key, { error: renderMessage(error) })),
      );
    }
    // A page that arrives after the page or the files changed is dropped.
    return () => {
      live = false;
    };
  }, [counts?.left, counts?.right, page]); // eslint-disable-line react-hooks/exhaustive-deps

  const renderErrors = new Map<number, string>();
  for (const [key, value] of cache) {
    if ('error' in value) renderErrors.set(Number(key.split(':')[1]), value.error);
  }
  const names = { left: leftName, right: rightName };
  const outline = pdfOutline(opened, names, page, renderErrors);
  const outlineKey = JSON.stringify(outline);
  const latest = useRef({ max, page });
  useLayoutEffect(() => {
    latest.current = { max, page };
  });
  const [owner] = useState(() => ({}));
  useEffect(() => {
    if (!results) return;
    results.publish('outline', owner, outline, {
      goToItem: (id) => {
        const target = pageOfItem(id, latest.current.max);
        if (target !== null) setPage(target);
      },
    });
  }, [results, owner, outlineKey]); // eslint-disable-line react-hooks/exhaustive-deps
  const navigation = pageNavigation(page, max);
  useEffect(() => {
    if (!results) return;
    results.publish(
      'navigation',
      owner,
      { unit: navigation.unit, count: navigation.count, activeIndex: navigation.activeIndex },
      {
        step: (direction) => {
          const { page: p, max: m } = latest.current;
          setPage(clampPage(direction === 'next' ? p + 1 : p - 1, m));
        },
      },
    );
  }, [results, owner, navigation.count, navigation.activeIndex]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(
    () => () => {
      results?.release('outline', owner);
      results?.release('navigation', owner);
    },
    [results, owner],
  );

  if (opened.phase === 'opening') {
    return (
      <p className="pdf-message" role="status">
        {LOADING_MESSAGE}
      </p>
    );
  }
  if (opened.phase === 'failed') {
    return (
      <p className="pdf-message" role="alert">
        {opened.message}
      </p>
    );
  }

  const banner = pageCountBanner(opened.leftCount, opened.rightCount);
  const shown = { left: cache.get(`left:${page}`), right: cache.get(`right:${page}`) };
  const present = SIDES.filter((side) => page <= counts![side]);
  let body;
  const failed = present.map((side) => shown[side]).find((r) => r && 'error' in r);
  if (failed && 'error' in failed) {
    body = (
      <p className="pdf-message" role="alert">
        {failed.error}
      </p>
    );
  } else if (present.some((side) => shown[side] === undefined)) {
    body = (
      <p className="pdf-message" role="status">
        {renderingMessage(page)}
      </p>
    );
  } else if (present.length === 2) {
    body = (
      <PagePair
        leftUrl={(shown.left as { url: string }).url}
        rightUrl={(shown.right as { url: string }).url}
        leftName={pageImageName(leftName, page)}
        rightName={pageImageName(rightName, page)}
      />
    );
  } else {
    const missing: PdfSide = present[0] === 'left' ? 'right' : 'left';
    const other = present[0]!;
    body = (
      <div className="pdf-single">
        <p className="pdf-message" role="status">
          {missingPageMessage(missing, page, counts![missing])}
        </p>
        <img
          className="pdf-page-image"
          src={(shown[other] as { url: string }).url}
          alt={pageImageName(names[other], page)}
        />
      </div>
    );
  }

  return (
    <div className="pdf-visual">
      {banner && (
        <p className="pdf-banner" role="note">
          {banner}
        </p>
      )}
      <div className="pdf-pager" role="group" aria-label="ページ">
        <button
          type="button"
          disabled={page <= 1}
          onClick={() => setPage(clampPage(page - 1, max))}
        >
          {PREVIOUS_PAGE}
        </button>
        <span className="pdf-pager-label" data-testid="pdf-pager-label">
          {pagerLabel(page, max)}
        </span>
        <button
          type="button"
          disabled={page >= max}
          onClick={() => setPage(clampPage(page + 1, max))}
        >
          {NEXT_PAGE}
        </button>
      </div>
      <div className="pdf-page">{body}</div>
    </div>
  );
}
