// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { NEXT_HUNK_LABEL, PREVIOUS_HUNK_LABEL } from '../text/presentation/diffTexts';
import { NativeDiffView } from './NativeDiffView';
import type { NativeSearchApi } from './nativeSearch';
import { fakeEngine, row, SESSION, summary } from './testing/fakeEngine';

afterEach(cleanup);

// Rows 0 to 9 are equal except row 2 (a modified pair) and row 8 (an added line).
function engine() {
  const api = fakeEngine();
  api.getPage = async (_session, layout, start, limit) => {
    const total = layout === 'split' ? 10 : 11;
    const rows = [];
    for (let i = start; i < Math.min(total, start + limit); i += 1) {
      if (layout === 'split' && i === 2) {
        rows.push(
          row(2, {
            type: 'modified',
            displayType: 'modified',
            leftContent: 'const a = 1;',
            rightContent: 'const a = 2;',
          }),
        );
      } else if (layout === 'split' && i === 8) {
        rows.push(
          row(8, {
            type: 'added',
            displayType: 'added',
            leftLineNo: null,
            leftContent: null,
            rightContent: 'added line',
          }),
        );
      } else rows.push(row(i));
    }
    const end = start + rows.length;
    return { start, end, total, rows, hasMore: end < total };
  };
  api.findChange = vi.fn(async (_s, _l, from: number | null, direction) => {
    const changes = [2, 8];
    if (direction === 'next') return changes.find((c) => from === null || c > from) ?? null;
    return [...changes].reverse().find((c) => from === null || c < from) ?? null;
  });
  return api;
}

const noSearch: NativeSearchApi = {
  start: async () => ({ searchId: 'search-1' }),
  status: async () => ({
    searchId: 'search-1',
    phase: 'completed',
    progress: 100,
    position: null,
    side: null,
    wrapped: false,
    error: null,
  }),
  cancel: async () => {},
  release: async () => {},
};

function show(api = engine(), unified = false) {
  const onOptionsChange = vi.fn();
  render(
    <NativeDiffView
      api={api}
      searchApi={noSearch}
      sessionId={SESSION}
      summary={summary()}
      leftName="a.ts"
      rightName="b.ts"
      options={{
        unified,
        showInlineDiff: true,
        showWhitespace: false,
        wrapLines: false,
        rowHeight: 28,
      }}
      onOptionsChange={onOptionsChange}
      active
    />,
  );
  return { api, onOptionsChange };
}

describe('a native result on screen', () => {
  it('draws the rows read from the engine in the diff view’s styles', async () => {
    show();
    await waitFor(() =>
      expect(document.querySelectorAll('.kv-diff-row--modified')).toHaveLength(2),
    );
    const [left, right] = document.querySelectorAll('.kv-diff-row--modified');
    expect(left!.querySelector('.kv-diff-marker')!.textContent).toBe('−');
    expect(right!.querySelector('.kv-diff-marker')!.textContent).toBe('+');
    // The changed character is marked on each side, computed on the drawn rows.
    expect(left!.querySelector('mark.kv-inline--removed')!.textContent).toBe('1');
    expect(right!.querySelector('mark.kv-inline--added')!.textContent).toBe('2');
    expect(screen.getByText('~1')).toBeDefined();
    expect(
      screen.getByRole('slider', { name: '差分マップ — クリックした位置にジャンプ' }),
    ).toBeDefined();
  });

  it('opens at its first change, steps to the next through the engine and stops at the last', async () => {
    const { api } = show();
    await waitFor(() =>
      expect(document.querySelector('.is-active-hunk')?.getAttribute('data-row')).toBe('2'),
    );
    expect(api.findChange).toHaveBeenCalledWith(SESSION, 'split', null, 'next');
    const previous = screen.getByRole('button', { name: PREVIOUS_HUNK_LABEL });
    expect(previous).toHaveProperty('disabled', true);
    const next = screen.getByRole('button', { name: NEXT_HUNK_LABEL });
    fireEvent.click(next);
    await waitFor(() =>
      expect(document.querySelector('.is-active-hunk')?.getAttribute('data-row')).toBe('8'),
    );
    fireEvent.click(next);
    await waitFor(() => expect(screen.getByText('次の差分はありません')).toBeDefined());
    expect(next).toHaveProperty('disabled', true);
    expect(api.findChange).toHaveBeenLastCalledWith(SESSION, 'split', 8, 'next');
  });

  it('shows a modified row twice in the unified layout', async () => {
    const api = engine();
    api.getPage = async (_s, _l, start, limit) => {
      const rows = [
        row(0),
        row(1, { type: 'modified', displayType: 'removed', side: 'left', leftContent: 'x' }),
        row(2, { type: 'modified', displayType: 'added', side: 'right', rightContent: 'y' }),
      ].slice(start, start + limit);
      return { start, end: start + rows.length, total: 3, rows, hasMore: false };
    };
    render(
      <NativeDiffView
        api={api}
        searchApi={noSearch}
        sessionId={SESSION}
        summary={summary({
          stats: { added: 0, removed: 0, modified: 1, unchanged: 1, total: 2 },
          splitRowCount: 2,
          unifiedRowCount: 3,
          changeCount: 1,
          splitChangeBuckets: [0, 1],
          unifiedChangeBuckets: [0, 1, 0],
        })}
        leftName="a"
        rightName="b"
        options={{
          unified: true,
          showInlineDiff: true,
          showWhitespace: false,
          wrapLines: false,
          rowHeight: 28,
        }}
        onOptionsChange={() => {}}
        active
      />,
    );
    await waitFor(() => expect(document.querySelector('.kv-diff-row--removed')).not.toBeNull());
    expect(document.querySelector('.kv-diff-row--removed .kv-diff-marker')!.textContent).toBe('−');
    expect(document.querySelector('.kv-diff-row--added .kv-diff-marker')!.textContent).toBe('+');
  });
});
