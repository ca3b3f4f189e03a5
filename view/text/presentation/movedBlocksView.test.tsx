// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import { DiffView } from './DiffView';
import { CHANGE_LIST_BUTTON, CHANGE_LIST_REGION } from './ScreenChangeList';
import { installPaneGeometry } from './diffViewTestDom';

beforeAll(installPaneGeometry);
afterEach(cleanup);

const fn = [
  'function alpha(items) {',
  '  const total = items.length;',
  '  const half = total / 2;',
  '  return total * 2;',
  '}',
];
const rest = Array.from({ length: 6 }, (_, i) => `line ${i}`);
const text = (lines: string[]) => `${lines.join('\n')}\n`;

function show(unified = false, right = [...rest, ...fn], left = [...fn, ...rest]) {
  const result = diffTextPlain(text(left), text(right), false, { detectMoves: true });
  return render(
    <DiffView
      result={result}
      leftName="a.js"
      rightName="b.js"
      filesLoaded
      options={{ unified }}
      onOptionsChange={() => undefined}
    />,
  );
}

const pane = (side: 'left' | 'right') =>
  document.querySelector<HTMLElement>(`.kv-diff-pane--${side}`)!;
const movedLines = (root: ParentNode) =>
  [...root.querySelectorAll<HTMLElement>('.kv-diff-row.kv-moved')].map((row) =>
    row.querySelector('.kv-diff-gutter')!.getAttribute('data-line'),
  );

describe('moved blocks on the diff screen', () => {
  it('colours the block at both places and links each place to the other', () => {
    show();
    expect(movedLines(pane('left'))).toEqual(['1', '2', '3', '4', '5']);
    expect(movedLines(pane('right'))).toEqual(['7', '8', '9', '10', '11']);
    expect(within(pane('left')).getByText('移動（→ 7 行目）')).toBeTruthy();
    expect(within(pane('right')).getByText('移動（→ 1 行目）')).toBeTruthy();
  });

  it('marks both places when the reader follows the link', () => {
    show();
    fireEvent.click(within(pane('left')).getByText('移動（→ 7 行目）'));
    expect(pane('left').querySelectorAll('.kv-moved--marked')).toHaveLength(5);
    expect(pane('right').querySelectorAll('.kv-moved--marked')).toHaveLength(5);
    expect(document.body.textContent).toContain('移動先（右の 7 行目）へ移動しました');
  });

  it('opens the block and its counterpart side by side, with the edit inside', () => {
    const edited = fn.map((line, i) => (i === 2 ? '  const half = total >> 1;' : line));
    show(false, [...rest, ...edited]);
    fireEvent.click(within(pane('left')).getByRole('button', { name: '移動を並べて表示' }));
    const dialog = screen.getByRole('dialog', { name: '移動したブロックを並べて表示' });
    expect(dialog.textContent).toContain('左 1–5 行目 → 右 7–11 行目・移動して変更');
    const rows = dialog.querySelectorAll('tbody tr');
    expect(rows).toHaveLength(5);
    expect(dialog.querySelectorAll('.kv-moved-compare-row--modified')).toHaveLength(1);
    fireEvent.click(within(dialog).getByRole('button', { name: '閉じる' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows the block once in the unified view, with the old place marked', () => {
    show(true);
    const lines = [...document.querySelectorAll('.kv-diff-row')].map(
      (row) => row.querySelector('.kv-diff-code')?.textContent,
    );
    expect(lines.filter((line) => line === '  const total = items.length;')).toHaveLength(1);
    expect(document.querySelectorAll('.kv-moved-origin')).toHaveLength(1);
    expect(screen.getByText('移動元（→ 7 行目）')).toBeTruthy();
  });

  it('counts the moves in the change list and lists only them on request', async () => {
    const left = [...fn, ...rest.slice(0, 3), 'x = 1', ...rest.slice(3)];
    show(false, [...rest.slice(0, 3), 'x = 2', ...rest.slice(3), ...fn], left);
    fireEvent.click(screen.getByRole('button', { name: CHANGE_LIST_BUTTON }));
    const list = screen.getByRole('region', { name: CHANGE_LIST_REGION });
    expect(list.textContent).toContain('移動 1');
    await waitFor(() => expect(list.querySelectorAll('.kv-screen-change')).toHaveLength(3));
    fireEvent.click(within(list).getByRole('checkbox'));
    const shown = [...list.querySelectorAll('.kv-screen-change-status')].map((s) => s.textContent);
    expect(shown).toEqual(['削除・移動', '追加・移動']);
  });
});
