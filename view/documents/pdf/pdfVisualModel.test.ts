import { describe, expect, it } from 'vitest';
import {
  canvasSize,
  missingPageMessage,
  pageCountBanner,
  pageNavigation,
  pageOfItem,
  pdfOutline,
  renderScale,
} from './pdfVisualModel';

const names = { left: 'a.pdf', right: 'b.pdf' };

describe('the visual mode of a PDF pair', () => {
  it('lists 5 pages for 3 against 5, the last two added, with the current page active', () => {
    const outline = pdfOutline(
      { phase: 'open', leftCount: 3, rightCount: 5 },
      names,
      2,
      new Map([[3, 'ページを描画できませんでした']]),
    );
    expect(outline.unit).toBe('ページ');
    expect(outline.activeId).toBe('page:2');
    expect(outline.note).toBe(
      '全ページの自動比較は未実施です。ページを選んで見た目を確認できます。',
    );
    expect(outline.items!.map((i) => [i.id, i.label, i.status])).toEqual([
      ['page:1', 'ページ 1', 'same'],
      ['page:2', 'ページ 2', 'same'],
      ['page:3', 'ページ 3', 'same'],
      ['page:4', 'ページ 4', 'added'],
      ['page:5', 'ページ 5', 'added'],
    ]);
    expect(outline.items![2]).toMatchObject({
      availability: 'failed',
      detail: 'ページを描画できませんでした',
    });
    expect(outline.items![0]).toMatchObject({
      kind: 'page',
      availability: 'unchecked',
      detail: 'ページを表示して確認できます。全ページの自動差分集計は未実施です。',
      location: { type: 'page', text: '1' },
    });
  });

  it('marks pages beyond the right count as removed', () => {
    const outline = pdfOutline({ phase: 'open', leftCount: 2, rightCount: 1 }, names, 1, new Map());
    expect(outline.items!.map((i) => i.status)).toEqual(['same', 'removed']);
  });

  it('stands for documents that could not be opened by one failed item', () => {
    const outline = pdfOutline(
      { phase: 'failed', message: 'PDF を開けませんでした' },
      names,
      1,
      new Map(),
    );
    expect(outline.items).toEqual([
      {
        id: 'pdf-load-error',
        label: 'a.pdf ↔ b.pdf',
        kind: 'file',
        status: 'same',
        availability: 'failed',
        navigable: false,
        detail: 'PDF を開けませんでした',
      },
    ]);
    expect(outline.note).toBe('PDF を開けませんでした');
  });

  it('says which side lacks a page and how many it has', () => {
    expect(missingPageMessage('left', 4, 3)).toBe(
      '左の PDF に 4 ページ目はありません（全 3 ページ）。',
    );
    expect(missingPageMessage('right', 2, 1)).toBe(
      '右の PDF に 2 ページ目はありません（全 1 ページ）。',
    );
    expect(pageCountBanner(3, 5)).toBe(
      'ページ数が異なります（左 3 / 右 5）。 片側にしか無いページは「このページはありません」と表示されます。',
    );
    expect(pageCountBanner(4, 4)).toBeNull();
  });

  it.each([
    [595.28, 2, 1190],
    [700, 2, 1400],
    [1000, 1.4, 1400],
    [2800, 0.5, 1400],
  ])('draws a page %f wide at scale %f, %i pixels wide', (width, scale, pixels) => {
    expect(renderScale(width)).toBeCloseTo(scale, 10);
    expect(canvasSize(width * renderScale(width), 10).width).toBe(pixels);
  });

  it('keeps a canvas at least one pixel each way', () => {
    expect(canvasSize(0.4, 0)).toEqual({ width: 1, height: 1 });
  });

  it('goes to pages within 1 and the maximum only', () => {
    expect(pageOfItem('page:5', 5)).toBe(5);
    expect(pageOfItem('page:6', 5)).toBeNull();
    expect(pageOfItem('page:0', 5)).toBeNull();
    expect(pageOfItem('pdf-load-error', 5)).toBeNull();
    expect(pageNavigation(1, 5)).toMatchObject({
      count: 5,
      activeIndex: 0,
      previous: null,
      next: 2,
    });
    expect(pageNavigation(5, 5)).toMatchObject({ activeIndex: 4, previous: 4, next: null });
  });
});
