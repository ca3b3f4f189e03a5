// @vitest-environment jsdom
// The diff screen's behaviour over a scripted row source: what it asks the
// source, what it draws and where it scrolls. Each real source has tests of
// its own for what it answers.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { CHANGE_LIST_BUTTON, CHANGE_LIST_REGION } from './ScreenChangeList';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  FOLD_UNCHANGED_LABEL,
  NEXT_HUNK_LABEL,
  PREVIOUS_HUNK_LABEL,
  SEARCH_LABEL,
} from './diffTexts';
import { installPaneGeometry } from './diffViewTestDom';
import { PagedDiffScreen } from './PagedDiffScreen';
import type {
  ChangeEntry,
  PagedRowSource,
  ScreenRow,
  SourceSearchState,
  SourceSearchStep,
} from './rowSource';
import { DEFAULT_DIFF_VIEW_OPTIONS, type DiffViewOptions } from './viewOptions';

beforeAll(installPaneGeometry);
afterEach(cleanup);

const LONG = `${'x'.repeat(3000)} needle`;

/** 1,000 equal rows; rows 300 and 700 modified, row 700's right side a long line ending in "needle". */
function rows(): ScreenRow[] {
  return Array.from({ length: 1000 }, (_, i): ScreenRow => {
    const changed = i === 300 || i === 700;
    return {
      index: i,
      type: changed ? 'modified' : 'equal',
      leftLineNo: i + 1,
      rightLineNo: i + 1,
      leftContent: `line ${i}`,
      rightContent: i === 700 ? LONG : changed ? `LINE ${i}` : `line ${i}`,
      side: null,
    };
  });
}

function fakeSource(): PagedRowSource & { shown: [number, number][]; steps: SourceSearchStep[] } {
  const all = rows();
  const changes = [300, 700];
  let state: SourceSearchState = { kind: 'idle' };
  const listeners = new Set<() => void>();
  const set = (next: SourceSearchState) => {
    state = next;
    for (const l of listeners) l();
  };
  const entry = (i: number): ChangeEntry => ({
    ordinal: i,
    start: changes[i]!,
    count: 1,
    status: 'modified',
    label: `LINE ${changes[i]}`,
    leftLine: changes[i]! + 1,
    rightLine: changes[i]! + 1,
  });
  const source = {
    shown: [] as [number, number][],
    steps: [] as SourceSearchStep[],
    rowCount: all.length,
    changeCount: changes.length,
    rowsInRange: (first: number, last: number) => all.slice(first, last + 1),
    show: (first: number, last: number) => source.shown.push([first, last]),
    subscribe: () => () => undefined,
    getVersion: () => 0,
    findChange: vi.fn(async (from: number | null, direction: 'next' | 'previous') => {
      if (direction === 'next') return changes.find((c) => from === null || c > from) ?? null;
      return [...changes].reverse().find((c) => from === null || c < from) ?? null;
    }),
    changeIndexOf: async (row: number) => changes.filter((c) => c <= row).length - 1,
    changes: vi.fn(async (start: number, limit: number) => ({
      total: changes.length,
      start,
      entries: changes.slice(start, start + limit).map((_, k) => entry(start + k)),
    })),
    outline: () => null,
    lacks: { folding: '折りたためません' },
    maxLineNumber: 1000,
    search: {
      subscribe: (l: () => void) => {
        listeners.add(l);
        return () => listeners.delete(l);
      },
      getState: () => state,
      run: async (step: SourceSearchStep) => {
        source.steps.push(step);
        const at = all.findIndex(
          (r, i) => (step.from === null || i > step.from) && r.rightContent?.includes(step.query),
        );
        set(
          at === -1
            ? { kind: 'notFound' }
            : { kind: 'found', position: at, side: 'right', wrapped: false },
        );
        return state;
      },
      cancel: () => set({ kind: 'cancelled' }),
      reset: () => set({ kind: 'idle' }),
    },
    mapBuckets: [0, 0, 0, 1, 0, 0, 0, 1, 0, 0],
    heldRows: () => 0,
    readError: () => null,
  };
  return source;
}

function show(source = fakeSource(), options: Partial<DiffViewOptions> = {}) {
  const onOptionsChange = vi.fn();
  const view = render(
    <PagedDiffScreen
      source={source}
      unified={false}
      leftName="a.txt"
      rightName="b.txt"
      options={{ ...DEFAULT_DIFF_VIEW_OPTIONS, ...options }}
      onOptionsChange={onOptionsChange}
      banners={[]}
      active
    />,
  );
  return { source, onOptionsChange, view };
}

const activeRow = () => document.querySelector('.is-active-hunk')?.getAttribute('data-row');
const drawnRows = () =>
  [...document.querySelectorAll('.kv-diff-pane--left .kv-diff-row')].map((r) =>
    Number(r.getAttribute('data-row')),
  );

describe('the paged diff screen', () => {
  it('opens at the first change and steps to the next and back through the source', async () => {
    const { source } = show();
    await waitFor(() => expect(activeRow()).toBe('300'));
    expect(drawnRows()).toContain(300);
    const previous = screen.getByRole('button', { name: PREVIOUS_HUNK_LABEL });
    const next = screen.getByRole('button', { name: NEXT_HUNK_LABEL });
    expect(previous).toHaveProperty('disabled', true);
    fireEvent.click(next);
    await waitFor(() => expect(activeRow()).toBe('700'));
    expect(drawnRows()).toContain(700);
    fireEvent.click(next);
    await waitFor(() => expect(screen.getByText('次の差分はありません')).toBeTruthy());
    expect(next).toHaveProperty('disabled', true);
    fireEvent.click(previous);
    await waitFor(() => expect(activeRow()).toBe('300'));
    expect(source.findChange).toHaveBeenLastCalledWith(700, 'previous');
    // Only rows near the screen are asked for, never the whole source.
    for (const [first, last] of source.shown) expect(last - first).toBeLessThan(200);
  });

  it('searches through the source and scrolls a hit at the end of a long line into view', async () => {
    const hitRect = vi
      .spyOn(HTMLElement.prototype, 'getBoundingClientRect')
      .mockImplementation(function (this: HTMLElement) {
        const left = this.classList.contains('kv-hit--active') ? 24000 : 0;
        return {
          left,
          right: left + 50,
          width: 50,
          top: 0,
          bottom: 28,
          height: 28,
          x: left,
          y: 0,
          toJSON: () => ({}),
        };
      });
    const { source } = show();
    await waitFor(() => expect(activeRow()).toBe('300'));
    fireEvent.click(screen.getByRole('button', { name: SEARCH_LABEL }));
    const field = screen.getByRole('searchbox', { name: SEARCH_LABEL });
    fireEvent.change(field, { target: { value: 'needle' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(() => expect(document.querySelector('.kv-hit--active')).not.toBeNull());
    expect(source.steps[0]).toMatchObject({ query: 'needle', direction: 'next' });
    expect(screen.getByText('右 701 行目')).toBeTruthy();
    const pane = document.querySelector<HTMLElement>('.kv-diff-pane--right')!;
    expect(pane.scrollLeft).toBeGreaterThan(20000);
    hitRect.mockRestore();
  });

  it('wraps long lines, each row as tall as its taller side', async () => {
    const rect = vi
      .spyOn(HTMLElement.prototype, 'getBoundingClientRect')
      .mockImplementation(function (this: HTMLElement) {
        const long = this.classList.contains('kv-diff-code') && this.textContent === LONG;
        const height = long ? 140 : 20;
        return {
          left: 0,
          right: 100,
          width: 100,
          top: 0,
          bottom: height,
          height,
          x: 0,
          y: 0,
          toJSON: () => ({}),
        };
      });
    show(undefined, { wrapLines: true });
    expect(document.querySelector('.kv-diff-view.is-wrapped')).not.toBeNull();
    await waitFor(() => expect(activeRow()).toBe('300'));
    fireEvent.click(screen.getByRole('button', { name: NEXT_HUNK_LABEL }));
    await waitFor(() => expect(drawnRows()).toContain(700));
    await waitFor(() =>
      expect(
        document.querySelector<HTMLElement>('.kv-diff-pane--left .kv-diff-row[data-row="700"]')!
          .style.height,
      ).toBe('140px'),
    );
    // A short row keeps the row height, never less.
    expect(
      document.querySelector<HTMLElement>('.kv-diff-pane--left .kv-diff-row[data-row="701"]')!.style
        .height,
    ).toBe('28px');
    rect.mockRestore();
  });

  it('brings a hit at the end of a wrapped long line into view, inside its tall row', async () => {
    const rect = vi
      .spyOn(HTMLElement.prototype, 'getBoundingClientRect')
      .mockImplementation(function (this: HTMLElement) {
        const long = this.classList.contains('kv-diff-code') && this.textContent === LONG;
        // The long line wraps to 1,400 px; its hit is at the bottom of it.
        const top = this.classList.contains('kv-hit--active') ? 1380 : 0;
        const height = long ? 1400 : this.classList.contains('kv-diff-pane') ? 560 : 20;
        return {
          left: 0,
          right: 100,
          width: 100,
          top,
          bottom: top + height,
          height,
          x: 0,
          y: top,
          toJSON: () => ({}),
        };
      });
    show(undefined, { wrapLines: true });
    await waitFor(() => expect(activeRow()).toBe('300'));
    fireEvent.click(screen.getByRole('button', { name: SEARCH_LABEL }));
    const field = screen.getByRole('searchbox', { name: SEARCH_LABEL });
    fireEvent.change(field, { target: { value: 'needle' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    // The long row is put at the top, moved up so that its last part shows.
    await waitFor(() => expect(drawnRows()[0]).toBe(700));
    const table = document.querySelector<HTMLElement>('.kv-diff-pane--right .kv-diff-table')!;
    await waitFor(() => expect(table.style.transform).not.toBe('translateY(0px)'));
    rect.mockRestore();
  });

  it('lists the changes a page at a time and jumps to the one picked', async () => {
    const { source } = show();
    await waitFor(() => expect(activeRow()).toBe('300'));
    fireEvent.click(screen.getByRole('button', { name: CHANGE_LIST_BUTTON }));
    const list = screen.getByRole('region', { name: CHANGE_LIST_REGION });
    await waitFor(() => expect(within(list).getByText('2 件の変更')).toBeTruthy());
    expect(source.changes).toHaveBeenCalledWith(0, 200);
    fireEvent.click(within(list).getByText('LINE 700'));
    await waitFor(() => expect(activeRow()).toBe('700'));
    expect(within(list).getByText('LINE 700').closest('button')!.getAttribute('aria-current')).toBe(
      'true',
    );
  });

  it('jumps where the map is clicked and says in place what the source cannot do', async () => {
    show();
    await waitFor(() => expect(activeRow()).toBe('300'));
    const map = screen.getByRole('slider', { name: '差分マップ — クリックした位置にジャンプ' });
    act(() => {
      fireEvent.keyDown(map, { key: 'End' });
    });
    await waitFor(() => expect(drawnRows()).toContain(999));
    expect(screen.getByText('折りたためません')).toBeTruthy();
    const fold = screen.getByRole('checkbox', { name: FOLD_UNCHANGED_LABEL });
    expect(fold).toHaveProperty('disabled', true);
  });
});
