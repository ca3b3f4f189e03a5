// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { DiffView } from '../../text/presentation/DiffView';
import { equalRows, resultOf, rowsOf } from '../../text/presentation/diffRowFixtures';
import { installPaneGeometry } from '../../text/presentation/diffViewTestDom';
import type { DiffRow } from '../../text/textDiffTypes';
import { createResultsStore, type ResultsStore } from './resultsStore';

beforeAll(installPaneGeometry);
afterEach(cleanup);

function show(
  rows: DiffRow[],
  props: { results: ResultsStore; options?: { foldUnchanged: boolean } },
) {
  return render(
    <DiffView result={resultOf(rows)} leftName="a.txt" rightName="b.txt" filesLoaded {...props} />,
  );
}

describe('DiffView with the tab results store', () => {
  it('is driven by the store: stepping, going to an item and revealing a line', () => {
    const store = createResultsStore();
    show(rowsOf('+a', ...equalRows(12), '-b', '=c'), {
      results: store,
      options: { foldUnchanged: true },
    });
    expect(store.get('outline')?.value.activeId).toBe('h0');
    act(() => store.step('next'));
    expect(screen.getByText('2 / 2 差分')).toBeTruthy();
    expect(store.get('outline')?.value.activeId).toBe('h13');
    act(() => store.goToItem('h0'));
    expect(screen.getByText('1 / 2 差分')).toBeTruthy();
    let revealed = false;
    act(() => {
      revealed = store.revealLine('right', 7);
    });
    expect(revealed).toBe(true);
    expect(screen.getAllByText('same 6')).toHaveLength(2);
  });
});
