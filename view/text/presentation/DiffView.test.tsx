// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { CHANGE_LIST_BUTTON, CHANGE_LIST_REGION } from './ScreenChangeList';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { installPaneGeometry, TEST_VIEWPORT_PX } from './diffViewTestDom';
import type { DiffRow } from '../textDiffTypes';
import { diffTextPlain } from '../plainDiff';
import { equalRows, resultOf, rowsOf } from './diffRowFixtures';
import type { DiffCommandTarget } from './diffCommands';
import { DiffView, type DiffViewProps } from './DiffView';
import type {
  DiffResultsPublisher,
  NavigationHandlers,
  OutlineHandlers,
  ResultsNavigation,
  ResultsOutline,
  RevealLine,
} from './resultsPublisher';

const VIEWPORT = TEST_VIEWPORT_PX;

beforeAll(installPaneGeometry);

afterEach(cleanup);

function show(rows: DiffRow[], props: Partial<DiffViewProps> = {}) {
  return render(
    <DiffView result={resultOf(rows)} leftName="a.txt" rightName="b.txt" filesLoaded {...props} />,
  );
}

const next = () => fireEvent.click(screen.getByRole('button', { name: '次の差分へジャンプ' }));
const previous = () => fireEvent.click(screen.getByRole('button', { name: '前の差分へジャンプ' }));
const openSearch = () => fireEvent.click(screen.getByRole('button', { name: '差分内を検索' }));

describe('DiffView', () => {
  it('shows the identical banner and disables both steps when every row is equal', () => {
    show(rowsOf('=a', '=b', '=c'));
    expect(screen.getByText('完全一致（3 行）— 左右のファイルに差分はありません')).toBeTruthy();
    expect(screen.getByText('差分なし')).toBeTruthy();
    expect(screen.getByRole('button', { name: '前の差分へジャンプ' })).toHaveProperty(
      'disabled',
      true,
    );
    expect(screen.getByRole('button', { name: '次の差分へジャンプ' })).toHaveProperty(
      'disabled',
      true,
    );
  });

  it('shows the empty state before any input', () => {
    render(<DiffView result={resultOf([])} leftName="" rightName="" filesLoaded={false} />);
    expect(screen.getByText('比較するファイルがありません')).toBeTruthy();
    expect(
      screen.getByText(
        '左右の入力欄にファイルをドラッグ&ドロップするか、テキストを直接貼り付けてください。',
      ),
    ).toBeTruthy();
  });

  it.each([
    [
      'lf',
      'none',
      '改行コードが異なります（左: LF / 右: 改行なし）。本文の差分件数には含めません。',
    ],
    ['none', 'none', null],
  ] as const)('with line endings %s and %s shows %j', (left, right, banner) => {
    render(
      <DiffView
        result={resultOf(rowsOf('=a'), left, right)}
        leftName=""
        rightName=""
        filesLoaded
      />,
    );
    expect(screen.queryByText(/改行コードが異なります/)?.textContent ?? null).toBe(banner);
  });

  it('shows what the plain engine finds between two texts', () => {
    const result = diffTextPlain('one\ntwo\nthree\n', 'one\n2\nthree\nfour', false);
    render(<DiffView result={result} leftName="a.txt" rightName="b.txt" filesLoaded />);
    expect(screen.getByText('1 / 2 差分')).toBeTruthy();
    const left = screen.getByRole('table', { name: '左: a.txt' });
    const right = screen.getByRole('table', { name: '右: b.txt' });
    expect(within(left).getAllByText('−')).toHaveLength(1);
    expect(within(right).getAllByText('+')).toHaveLength(2);
    expect(within(right).getByText('four')).toBeTruthy();
  });

  it('steps through hunks with its buttons and stops at both ends', () => {
    show(rowsOf('+a', '=b', '=c', '-d', '=e', '~f|g'));
    expect(screen.getByText('1 / 3 差分')).toBeTruthy();
    expect(screen.getByRole('button', { name: '次の差分へジャンプ' }).title).toBe(
      '次の差分 (Alt+↓)',
    );
    next();
    next();
    expect(screen.getByText('3 / 3 差分')).toBeTruthy();
    expect(screen.getByRole('button', { name: '次の差分へジャンプ' })).toHaveProperty(
      'disabled',
      true,
    );
    next();
    expect(screen.getByText('3 / 3 差分')).toBeTruthy();
    previous();
    expect(screen.getByText('2 / 3 差分')).toBeTruthy();
  });

  it('resets the active hunk when the rows change', () => {
    const rows = rowsOf('+a', '=b', '-c');
    const view = show(rows);
    next();
    expect(screen.getByText('2 / 2 差分')).toBeTruthy();
    view.rerender(
      <DiffView
        result={resultOf(rowsOf('+x', '=y', '-z'))}
        leftName="a.txt"
        rightName="b.txt"
        filesLoaded
      />,
    );
    expect(screen.getByText('1 / 2 差分')).toBeTruthy();
  });

  it('folds a leading run behind one fold row per pane and expands it on click', () => {
    show(rowsOf(...equalRows(10), '+new'), { options: { foldUnchanged: true } });
    const left = screen.getByRole('table', { name: '左: a.txt' });
    const fold = within(left).getByRole('button', { name: '左 7 行の変更なし部分を展開' });
    expect(fold.textContent).toBe('+ 7 行の変更なし部分を展開');
    expect(within(left).queryByText('same 1')).toBeNull();
    expect(within(left).getByText('same 8')).toBeTruthy();
    expect(screen.getByRole('button', { name: '右 7 行の変更なし部分を展開' })).toBeTruthy();

    fireEvent.click(fold);
    const open = within(left).getByRole('button', { name: '左 7 行の変更なし部分を折りたたむ' });
    expect(open.textContent).toBe('− 7 行の変更なし部分を折りたたむ');
    expect(within(left).getByText('same 1')).toBeTruthy();
  });

  it('collapses expanded folds again when the context changes', () => {
    const rows = rowsOf(...equalRows(10), '+new');
    const view = show(rows, { options: { foldUnchanged: true } });
    fireEvent.click(screen.getByRole('button', { name: '左 7 行の変更なし部分を展開' }));
    expect(screen.getByRole('button', { name: '左 7 行の変更なし部分を折りたたむ' })).toBeTruthy();
    const withContext = (foldContext: number) => (
      <DiffView
        result={resultOf(rows)}
        leftName="a.txt"
        rightName="b.txt"
        filesLoaded
        options={{ foldUnchanged: true, foldContext }}
      />
    );
    view.rerender(withContext(2));
    expect(screen.getByRole('button', { name: '左 8 行の変更なし部分を展開' })).toBeTruthy();
    view.rerender(withContext(3));
    expect(screen.getByRole('button', { name: '左 7 行の変更なし部分を展開' })).toBeTruthy();
  });

  it('moves the counter to the hunk of the hit the search goes to', () => {
    show(rowsOf('+a', '=b', '-needle', '=c', '+d'));
    openSearch();
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'needle' } });
    expect(screen.getByText('2 / 3 差分')).toBeTruthy();
  });

  it('shows changed rows only, without fold rows, when asked', () => {
    show(rowsOf(...equalRows(10), '+new'), { options: { foldUnchanged: true, changesOnly: true } });
    expect(screen.queryByRole('button', { name: /行の変更なし部分/ })).toBeNull();
    expect(screen.queryByText('same 9')).toBeNull();
    expect(screen.getByRole('table', { name: '左: a.txt' }).getAttribute('aria-rowcount')).toBe(
      '1',
    );
  });

  it('searches with Ctrl+F, steps with Enter and Shift+Enter around both ends and closes with Escape', () => {
    show(rowsOf('=abab', '=aaa'));
    openSearch();
    const field = screen.getByRole('searchbox', { name: '差分内を検索' });
    expect(document.activeElement).toBe(field);

    fireEvent.change(field, { target: { value: 'ab' } });
    // Both sides of the row: two hits each.
    expect(screen.getByText('1 / 4')).toBeTruthy();
    fireEvent.keyDown(field, { key: 'Enter', shiftKey: true });
    expect(screen.getByText('4 / 4')).toBeTruthy();
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByText('1 / 4')).toBeTruthy();

    fireEvent.change(field, { target: { value: 'aa' } });
    expect(screen.getByText('1 / 2')).toBeTruthy();
    fireEvent.change(field, { target: { value: 'zz' } });
    expect(screen.getByText('一致なし')).toBeTruthy();

    fireEvent.keyDown(field, { key: 'Escape' });
    expect(screen.queryByRole('searchbox')).toBeNull();
    openSearch();
    expect((screen.getByRole('searchbox') as HTMLInputElement).value).toBe('');
  });

  it('shows a modified row twice in unified view and finds text on both lines', () => {
    show(rowsOf('=x', '~foo old|foo new', '=y'), { options: { unified: true } });
    const pane = screen.getByRole('table');
    expect(pane.getAttribute('aria-rowcount')).toBe('4');
    expect(within(pane).getByText('−')).toBeTruthy();
    expect(within(pane).getByText('+')).toBeTruthy();
    expect(screen.getByText('1 / 1 差分')).toBeTruthy();
    openSearch();
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'foo' } });
    expect(screen.getByText('1 / 2')).toBeTruthy();
  });

  it('marks the active hit more strongly than the others', () => {
    show(rowsOf('+ab ab'));
    openSearch();
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'ab' } });
    const marks = document.querySelectorAll('mark.kv-hit');
    expect(marks).toHaveLength(2);
    expect(marks[0]!.classList.contains('kv-hit--active')).toBe(true);
    expect(marks[1]!.classList.contains('kv-hit--active')).toBe(false);
  });

  it('opens the fold holding a hit that the user steps to', () => {
    show(rowsOf('+start', ...equalRows(20), '=needle', ...equalRows(20), '-end'), {
      options: { foldUnchanged: true },
    });
    expect(screen.queryAllByText('needle')).toHaveLength(0);
    openSearch();
    const field = screen.getByRole('searchbox');
    fireEvent.change(field, { target: { value: 'needle' } });
    expect(screen.getAllByText('needle')).toHaveLength(2);
    fireEvent.keyDown(field, { key: 'Escape' });
    // Closing the search keeps open what it opened.
    expect(screen.getAllByText('needle')).toHaveLength(2);
  });

  it('renders only a window of a 100,000-row result', () => {
    const rows = rowsOf(...equalRows(50_000), '+changed', ...equalRows(49_999));
    show(rows);
    const left = screen.getByRole('table', { name: '左: a.txt' });
    const rendered = within(left).getAllByRole('row').length;
    expect(left.getAttribute('aria-rowcount')).toBe('100000');
    expect(rendered).toBeLessThanOrEqual(160);

    const pane = left.parentElement!;
    pane.scrollTop = 60_000 * 28;
    fireEvent.scroll(pane);
    const shown = within(left).getAllByRole('row');
    expect(shown.length).toBeLessThanOrEqual(Math.ceil(VIEWPORT / 28) + 1 + 48);
    expect(shown[0]!.getAttribute('aria-rowindex')).toBe(String(60_000 - 24 + 1));
  });

  it('moves the other pane along when one pane scrolls', () => {
    show(rowsOf(...equalRows(500), '+x'));
    const [left, right] = screen.getAllByRole('region');
    fireEvent.pointerDown(right!);
    right!.scrollTop = 2800;
    fireEvent.scroll(right!);
    expect(left!.scrollTop).toBe(2800);
  });
});

describe('DiffView publishing', () => {
  function recorder() {
    const state: {
      outline?: ResultsOutline;
      outlineHandlers?: OutlineHandlers;
      navigation?: ResultsNavigation;
      navigationHandlers?: NavigationHandlers;
      reveal?: RevealLine | null;
      commandTarget?: (() => DiffCommandTarget) | null;
      released: string[];
    } = { released: [] };
    const publisher: DiffResultsPublisher = {
      publish(slot: 'outline' | 'navigation', _owner: object, value: unknown, handlers: unknown) {
        if (slot === 'outline') {
          state.outline = value as ResultsOutline;
          state.outlineHandlers = handlers as OutlineHandlers;
        } else {
          state.navigation = value as ResultsNavigation;
          state.navigationHandlers = handlers as NavigationHandlers;
        }
      },
      release(slot) {
        state.released.push(slot);
      },
      setRevealLine(_owner, reveal) {
        state.reveal = reveal;
      },
      setCommandTarget(_owner, target) {
        state.commandTarget = target;
      },
    };
    return { state, publisher };
  }

  it('publishes the outline and counter, and steps when the store asks', () => {
    const { state, publisher } = recorder();
    const view = show(rowsOf('+a', '=b', '-c'), { results: publisher, rightName: '' });
    expect(state.outline?.unit).toBe('ハンク');
    expect(state.outline?.nodes[0]?.label).toBe('a.txt ↔ 変更後');
    expect(state.outline?.nodes[0]?.children?.map((c) => c.id)).toEqual(['h0', 'h2']);
    expect(state.navigation).toEqual({ count: 2, activeIndex: 0, unit: '差分' });

    act(() => state.navigationHandlers!.step('next'));
    expect(state.navigation?.activeIndex).toBe(1);
    expect(state.outline?.activeId).toBe('h2');
    act(() => state.outlineHandlers!.goToItem('h0'));
    expect(screen.getByText('1 / 2 差分')).toBeTruthy();

    const target = state.commandTarget!();
    expect([target.activeIndex, target.hunkCount, target.changeOptions]).toEqual([0, 2, null]);

    view.unmount();
    expect(state.released).toEqual(['outline', 'navigation']);
    expect(state.reveal).toBeNull();
    expect(state.commandTarget).toBeNull();
  });

  it('reveals a line by expanding its fold and says whether the line exists', () => {
    const { state, publisher } = recorder();
    show(rowsOf('+top', ...equalRows(12), '-bottom'), {
      results: publisher,
      options: { foldUnchanged: true },
    });
    expect(screen.queryByText('same 6')).toBeNull();
    let found = false;
    act(() => {
      found = state.reveal!('left', 6);
    });
    expect(found).toBe(true);
    expect(screen.getAllByText('same 6')).toHaveLength(2);
    expect(state.reveal!('right', 999)).toBe(false);
  });
});

describe('DiffView on the diff screen', () => {
  it('lists its changes on request and goes to the one picked', async () => {
    show(rowsOf(...equalRows(60), '-gone', ...equalRows(60, 'more'), '+new line'));
    fireEvent.click(screen.getByRole('button', { name: CHANGE_LIST_BUTTON }));
    const list = await screen.findByRole('region', { name: CHANGE_LIST_REGION });
    expect(await within(list).findByText('2 件の変更')).toBeTruthy();
    const second = within(list).getByText('new line').closest('button')!;
    fireEvent.click(second);
    expect(screen.getAllByText('2 / 2 差分').length).toBeGreaterThan(0);
    expect(second.getAttribute('aria-current')).toBe('true');
  });

  it('draws what a feature adds: gutter slots, row classes and a pane body', () => {
    show(rowsOf('=a', '~b|B'), {
      decorations: {
        gutter: (side, row) => (row.type === 'modified' ? <span>{`slot-${side}`}</span> : null),
        rowClass: (row) => (row.type === 'modified' ? 'is-picked' : undefined),
        paneBody: (pane) => (pane === 'right' ? <p>editor</p> : undefined),
      },
    });
    expect(screen.getByText('slot-left')).toBeTruthy();
    expect(screen.queryByText('slot-right')).toBeNull();
    // A slot is a cell of its own: a click on the line number never reaches it.
    const slot = screen.getByText('slot-left').closest('[role="cell"]')!;
    expect(slot.classList.contains('kv-diff-gutter-slot')).toBe(true);
    expect(slot.closest('.kv-diff-gutter')).toBeNull();
    expect(screen.getByText('editor')).toBeTruthy();
    expect(document.querySelectorAll('.kv-diff-row--modified.is-picked')).toHaveLength(1);
  });
});
