// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createResultsStore } from '../model/resultsStore';
import type { PdfPages } from '../../documents/pdf/pdfPages';
import { PdfVisualMode, type PagePairProps } from '../../documents/pdf/PdfVisualMode';

afterEach(cleanup);

/** A document of `count` pages whose page n draws as "data:n"; pages in `failing` fail. */
function fakeDocument(name: string, count: number, failing: number[] = []) {
  const rendered: number[] = [];
  const pages: PdfPages & { rendered: number[]; closed: boolean } = {
    pageCount: count,
    rendered,
    closed: false,
    render: async (page) => {
      rendered.push(page);
      if (failing.includes(page)) throw new Error('broken operator');
      return `data:${name}:${page}`;
    },
    close: async () => {
      pages.closed = true;
    },
  };
  return pages;
}

function PagePair({ leftUrl, rightUrl, leftName, rightName }: PagePairProps) {
  return <p data-testid="pair">{`${leftName}=${leftUrl} | ${rightName}=${rightUrl}`}</p>;
}

function setUp(left = fakeDocument('L', 3), right = fakeDocument('R', 5)) {
  const results = createResultsStore();
  const leftFile = new Blob(['l']);
  const rightFile = new Blob(['r']);
  const open = vi.fn(async (file: Blob) => (file === leftFile ? left : right));
  const view = render(
    <PdfVisualMode
      leftFile={leftFile}
      rightFile={rightFile}
      leftName="three.pdf"
      rightName="five.pdf"
      results={results}
      PagePair={PagePair}
      open={open}
    />,
  );
  return { results, left, right, view };
}

const outlineItems = (results: ReturnType<typeof createResultsStore>) =>
  results.get('outline')!.value.items!.map((i) => `${i.id}:${i.status}`);

describe('PdfVisualMode', () => {
  it('compares page 1 of 3 against 5, then says which side lacks page 4', async () => {
    const { results, left, right } = setUp();
    expect(screen.getByRole('status').textContent).toBe('PDF を読み込み中…');
    expect(await screen.findByTestId('pair')).toHaveProperty(
      'textContent',
      'three.pdf (p.1)=data:L:1 | five.pdf (p.1)=data:R:1',
    );
    expect(screen.getByRole('note').textContent).toBe(
      'ページ数が異なります（左 3 / 右 5）。 片側にしか無いページは「このページはありません」と表示されます。',
    );
    expect(screen.getByTestId('pdf-pager-label').textContent).toBe('1 / 5 ページ');
    expect(outlineItems(results)).toEqual([
      'page:1:same',
      'page:2:same',
      'page:3:same',
      'page:4:added',
      'page:5:added',
    ]);

    act(() => results.goToItem('page:4'));
    expect(
      await screen.findByText('左の PDF に 4 ページ目はありません（全 3 ページ）。'),
    ).toBeTruthy();
    expect(results.get('outline')!.value.activeId).toBe('page:4');
    expect(results.get('navigation')!.value).toEqual({ unit: 'ページ', count: 5, activeIndex: 3 });
    expect(left.rendered).toEqual([1]);

    // Back to page 1: drawn once, taken from the cache.
    act(() => results.goToItem('page:1'));
    await screen.findByTestId('pair');
    expect(left.rendered).toEqual([1]);
    expect(right.rendered).toEqual([1, 4]);
  });

  it('steps with the pager and the inspector within 1 and the maximum', async () => {
    const { results } = setUp(fakeDocument('L', 2), fakeDocument('R', 2));
    await screen.findByTestId('pair');
    expect(screen.getByText('前のページ')).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByText('次のページ'));
    expect(screen.getByTestId('pdf-pager-label').textContent).toBe('2 / 2 ページ');
    expect(screen.getByText('次のページ')).toHaveProperty('disabled', true);
    act(() => results.step('next'));
    expect(screen.getByTestId('pdf-pager-label').textContent).toBe('2 / 2 ページ');
    act(() => results.step('previous'));
    expect(screen.getByTestId('pdf-pager-label').textContent).toBe('1 / 2 ページ');
    expect(screen.queryByRole('note')).toBeNull();
  });

  it('shows a page that fails to draw and records it in the outline', async () => {
    const { results } = setUp(fakeDocument('L', 2, [2]), fakeDocument('R', 2));
    await screen.findByTestId('pair');
    fireEvent.click(screen.getByText('次のページ'));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'ページを描画できませんでした（broken operator）',
    );
    expect(results.get('outline')!.value.items![1]).toMatchObject({ availability: 'failed' });
  });

  it('closes both documents and withdraws what it published when it goes away', async () => {
    const { results, left, right, view } = setUp();
    await screen.findByTestId('pair');
    view.unmount();
    await act(async () => undefined);
    expect([left.closed, right.closed]).toEqual([true, true]);
    expect(results.get('outline')).toBeNull();
    expect(results.get('navigation')).toBeNull();
  });

  it('starts over at page 1 with other files and lets the old documents go', async () => {
    const first = [fakeDocument('L', 2), fakeDocument('R', 2)] as const;
    const second = [fakeDocument('L2', 1), fakeDocument('R2', 1)] as const;
    const files = [new Blob(['a']), new Blob(['b']), new Blob(['c']), new Blob(['d'])];
    const open = async (file: Blob) => [...first, ...second][files.indexOf(file)]!;
    const props = { leftName: 'a.pdf', rightName: 'b.pdf', PagePair, open };
    const view = render(<PdfVisualMode leftFile={files[0]!} rightFile={files[1]!} {...props} />);
    await screen.findByTestId('pair');
    fireEvent.click(screen.getByText('次のページ'));
    view.rerender(<PdfVisualMode leftFile={files[2]!} rightFile={files[3]!} {...props} />);
    expect((await screen.findByTestId('pair')).textContent).toBe(
      'a.pdf (p.1)=data:L2:1 | b.pdf (p.1)=data:R2:1',
    );
    expect(screen.getByTestId('pdf-pager-label').textContent).toBe('1 / 1 ページ');
    expect([first[0].closed, first[1].closed, second[0].closed]).toEqual([true, true, false]);
  });

  it('says when a document cannot be opened', async () => {
    const results = createResultsStore();
    render(
      <PdfVisualMode
        leftFile={new Blob(['l'])}
        rightFile={new Blob(['r'])}
        leftName="a.pdf"
        rightName="b.pdf"
        results={results}
        PagePair={PagePair}
        open={() => Promise.reject(new Error('Invalid PDF structure.'))}
      />,
    );
    expect((await screen.findByRole('alert')).textContent).toBe('PDF を開けませんでした');
    expect(results.get('outline')!.value.items![0]).toMatchObject({
      id: 'pdf-load-error',
      label: 'a.pdf ↔ b.pdf',
    });
  });
});
