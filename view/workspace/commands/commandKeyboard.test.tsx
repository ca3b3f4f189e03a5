// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { installPaneGeometry, TEST_VIEWPORT_PX } from '../../text/presentation/diffViewTestDom';
import { matchesShortcut, shortcutText } from '../../contract/command';
import { DiffView } from '../../text/presentation/DiffView';
import { equalRows, resultOf, rowsOf } from '../../text/presentation/diffRowFixtures';
import {
  DEFAULT_DIFF_VIEW_OPTIONS,
  type DiffViewOptions,
} from '../../text/presentation/viewOptions';
import type { DiffRow } from '../../text/textDiffTypes';
import { createResultsStore, type ResultsStore } from '../model/resultsStore';
import { COMMANDS } from './commandList';
import { dispatchKey } from './keyboardDispatcher';

const VIEWPORT = TEST_VIEWPORT_PX;
const ROW = DEFAULT_DIFF_VIEW_OPTIONS.rowHeight;

beforeAll(installPaneGeometry);

afterEach(cleanup);

// A diff view in a tab, with the window's dispatcher over its results store.
function Tab({ rows, store }: { rows: DiffRow[]; store: ResultsStore }) {
  const [options, setOptions] = useState<DiffViewOptions>(DEFAULT_DIFF_VIEW_OPTIONS);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) =>
      dispatchKey(COMMANDS, { tab: null, diff: store.commandTarget() }, event);
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [store]);
  return (
    <>
      <textarea aria-label="メモ" />
      <DiffView
        result={resultOf(rows)}
        leftName="a.txt"
        rightName="b.txt"
        filesLoaded
        results={store}
        options={options}
        onOptionsChange={setOptions}
      />
    </>
  );
}

function showTab(rows: DiffRow[]) {
  const store = createResultsStore();
  render(<Tab rows={rows} store={store} />);
  return store;
}

const key = (init: KeyboardEventInit, target: Element | Window = window) => {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  act(() => {
    target.dispatchEvent(event);
  });
  return event;
};
const altDown = { key: 'ArrowDown', code: 'ArrowDown', altKey: true };
const altUp = { key: 'ArrowUp', code: 'ArrowUp', altKey: true };

describe('the command table', () => {
  it('gives every command its own id and no two commands the same key', () => {
    const ids = COMMANDS.map((e) => e.command.id);
    expect(new Set(ids).size).toBe(ids.length);
    const keys = COMMANDS.flatMap((e) => e.command.shortcuts.map((s) => shortcutText(s)));
    // One key on purpose: Ctrl+S saves a comparison's edited sides where it
    // has something to save (its entry is offered only then, and comes first)
    // and saves to the library everywhere else.
    const shared = keys.filter((k, i) => keys.indexOf(k) !== i);
    expect(shared).toEqual(['Ctrl+S']);
    const savers = COMMANDS.filter((e) =>
      e.command.shortcuts.some((s) => shortcutText(s) === 'Ctrl+S'),
    ).map((e) => e.command.id);
    expect(savers).toEqual(['edit.save', 'library.save']);
    for (const entry of COMMANDS) expect(entry.command.label).not.toBe('');
  });

  it('matches shortcuts by physical key and exact modifiers', () => {
    const press = { ctrlKey: false, metaKey: false, altKey: true, shiftKey: false };
    const alts = { code: 'KeyS', alt: true };
    expect(matchesShortcut(alts, { ...press, code: 'KeyS' })).toBe(true);
    expect(matchesShortcut(alts, { ...press, code: 'KeyS', shiftKey: true })).toBe(false);
    expect(matchesShortcut(alts, { ...press, code: 'KeyS', ctrlKey: true })).toBe(false);
    const mod = { code: 'KeyF', mod: true };
    const plain = { ...press, altKey: false, code: 'KeyF' };
    expect(matchesShortcut(mod, { ...plain, ctrlKey: true })).toBe(true);
    expect(matchesShortcut(mod, { ...plain, metaKey: true })).toBe(true);
    expect(matchesShortcut(mod, plain)).toBe(false);
  });
});

describe('the keyboard dispatcher over a diff view', () => {
  it('steps with Alt+↓ and Alt+↑ and keeps the key at the last change', () => {
    showTab(rowsOf('+a', '=b', '=c', '-d', '=e', '~f|g'));
    key(altDown);
    key(altDown);
    expect(screen.getByText('3 / 3 差分')).toBeTruthy();
    expect(key(altDown).defaultPrevented).toBe(true);
    expect(screen.getByText('3 / 3 差分')).toBeTruthy();
    key(altUp);
    expect(screen.getByText('2 / 3 差分')).toBeTruthy();
  });

  it('leaves keys to a text field and to an input method that is composing', () => {
    showTab(rowsOf('+a', '=b', '-c'));
    const field = screen.getByLabelText('メモ');
    expect(key(altDown, field).defaultPrevented).toBe(false);
    expect(key({ ...altDown, isComposing: true }).defaultPrevented).toBe(false);
    expect(key({ ...altDown, keyCode: 229 }).defaultPrevented).toBe(false);
    expect(screen.getByText('1 / 2 差分')).toBeTruthy();
  });

  it('opens the search with Ctrl+F by the physical key, whatever the layout types', () => {
    showTab(rowsOf('+a'));
    expect(key({ key: 'а', code: 'KeyF', ctrlKey: true }).defaultPrevented).toBe(true);
    const field = screen.getByRole('searchbox', { name: '差分内を検索' });
    expect(document.activeElement).toBe(field);
    // In the field the search bar keeps Ctrl+F to itself and selects the query.
    fireEvent.change(field, { target: { value: 'a' } });
    expect(key({ key: 'f', code: 'KeyF', ctrlKey: true }, field).defaultPrevented).toBe(true);
    expect(screen.getAllByRole('searchbox')).toHaveLength(1);
  });

  it('does not take a key whose view is not on screen', () => {
    const event = new KeyboardEvent('keydown', { code: 'KeyF', ctrlKey: true, cancelable: true });
    expect(dispatchKey(COMMANDS, { tab: null, diff: null }, event)).toBe(false);
    expect(event.defaultPrevented).toBe(false);
  });

  it('keeps the active change active and on screen across a switch to unified and back', () => {
    showTab(
      rowsOf(
        '+first',
        ...equalRows(80),
        ...Array.from({ length: 30 }, (_, i) => `~old ${i}|new ${i}`),
        ...equalRows(80, 'again'),
        '+third change',
        ...equalRows(40, 'tail'),
      ),
    );
    key(altDown);
    key(altDown);
    expect(screen.getByText('3 / 3 差分')).toBeTruthy();
    const onScreen = () => {
      const panes = [...document.querySelectorAll<HTMLElement>('.kv-diff-pane')];
      const row = screen.getAllByText('third change')[0]!.closest('[aria-rowindex]');
      const index = Number(row?.getAttribute('aria-rowindex')) - 1;
      const top = index * ROW - panes[0]!.scrollTop;
      return top >= 0 && top < VIEWPORT;
    };
    expect(onScreen()).toBe(true);
    fireEvent.click(screen.getByRole('checkbox', { name: '統合表示' }));
    expect(document.querySelector('.kv-diff-pane--unified')).not.toBeNull();
    expect(screen.getByText('3 / 3 差分')).toBeTruthy();
    expect(onScreen()).toBe(true);
    fireEvent.click(screen.getByRole('checkbox', { name: '統合表示' }));
    expect(document.querySelector('.kv-diff-pane--left')).not.toBeNull();
    expect(screen.getByText('3 / 3 差分')).toBeTruthy();
    expect(onScreen()).toBe(true);
  });
});
