// What the visual mode of a PDF pair says and publishes, as plain functions
// of its state: the page-count banner, the missing-page messages, the pager
// and the page outline.

import type { OutlineEntry, OutlineValue } from '../../contract/resultsSlots';

export type PdfSide = 'left' | 'right';

export const MODE_TEXT = { label: 'テキスト', title: '抽出したテキストを行単位で比較' } as const;
export const MODE_VISUAL = {
  label: 'ビジュアル',
  title: 'ページを画像として描画し、見た目を比較',
} as const;
export const TEXT_HINT = '抽出したテキストの差分。レイアウトや図の変化は見えません';
export const VISUAL_HINT = 'ページを画像として比較。文字の抽出結果ではなく実際の見た目';

export const LOADING_MESSAGE = 'PDF を読み込み中…';
export const OPEN_FAILED_MESSAGE = 'PDF を開けませんでした';
export const RENDER_FAILED_MESSAGE = 'ページを描画できませんでした';
export const PAGE_UNIT = 'ページ';
export const PREVIOUS_PAGE = '前のページ';
export const NEXT_PAGE = '次のページ';
export const PAGE_DETAIL = 'ページを表示して確認できます。全ページの自動差分集計は未実施です。';
export const OUTLINE_NOTE = '全ページの自動比較は未実施です。ページを選んで見た目を確認できます。';

export const renderingMessage = (page: number) => `${page} ページ目を描画中…`;
export const pagerLabel = (page: number, max: number) => `${page} / ${max} ページ`;
export const pageImageName = (fileName: string, page: number) => `${fileName} (p.${page})`;

export function missingPageMessage(side: PdfSide, page: number, pageCount: number): string {
  const which = side === 'right' ? '右' : '左';
  return `${which}の PDF に ${page} ページ目はありません（全 ${pageCount} ページ）。`;
}

export function pageCountBanner(left: number, right: number): string | null {
  if (left === right) return null;
  return `ページ数が異なります（左 ${left} / 右 ${right}）。 片側にしか無いページは「このページはありません」と表示されます。`;
}

/** The largest scale at which a page is at most 1400 pixels wide, and never above 2. */
export function renderScale(widthAtScaleOne: number): number {
  return Math.min(2, 1400 / widthAtScaleOne);
}

/** The canvas for a page's size at the render scale: whole pixels, at least one each way. */
export function canvasSize(width: number, height: number): { width: number; height: number } {
  return { width: Math.max(1, Math.floor(width)), height: Math.max(1, Math.floor(height)) };
}

export const clampPage = (page: number, max: number) =>
  Math.min(Math.max(1, page), Math.max(1, max));

export interface PdfOutlineItem extends OutlineEntry {
  readonly kind: 'page' | 'file';
  readonly availability: 'unchecked' | 'failed';
  readonly navigable: boolean;
}

export type OpenState =
  | { readonly phase: 'opening' }
  | { readonly phase: 'failed'; readonly message: string }
  | { readonly phase: 'open'; readonly leftCount: number; readonly rightCount: number };

export const pageItemId = (page: number) => `page:${page}`;

export function pdfOutline(
  open: OpenState,
  names: { readonly left: string; readonly right: string },
  current: number,
  renderErrors: ReadonlyMap<number, string>,
): OutlineValue {
  if (open.phase === 'failed') {
    const item: PdfOutlineItem = {
      id: 'pdf-load-error',
      label: `${names.left} ↔ ${names.right}`,
      kind: 'file',
      status: 'same',
      availability: 'failed',
      navigable: false,
      detail: open.message,
    };
    return { unit: PAGE_UNIT, items: [item], revision: 0, activeId: null, note: open.message };
  }
  const items: PdfOutlineItem[] = [];
  if (open.phase === 'open') {
    const max = Math.max(open.leftCount, open.rightCount);
    for (let page = 1; page <= max; page++) {
      const error = renderErrors.get(page);
      items.push({
        id: pageItemId(page),
        label: `ページ ${page}`,
        kind: 'page',
        status: page > open.leftCount ? 'added' : page > open.rightCount ? 'removed' : 'same',
        availability: error === undefined ? 'unchecked' : 'failed',
        navigable: true,
        detail: error ?? PAGE_DETAIL,
        location: { type: 'page', text: String(page) },
      });
    }
  }
  return {
    unit: PAGE_UNIT,
    items,
    revision: 0,
    activeId: open.phase === 'open' ? pageItemId(current) : null,
    note: OUTLINE_NOTE,
  };
}

/** The page an outline item shows, or null when it is none within 1 … max. */
export function pageOfItem(id: string, max: number): number | null {
  const match = /^page:(\d+)$/.exec(id);
  if (!match) return null;
  const page = Number(match[1]);
  return page >= 1 && page <= max ? page : null;
}

export function pageNavigation(current: number, max: number) {
  return {
    unit: PAGE_UNIT,
    count: max,
    activeIndex: current - 1,
    next: current < max ? current + 1 : null,
    previous: current > 1 ? current - 1 : null,
  };
}
