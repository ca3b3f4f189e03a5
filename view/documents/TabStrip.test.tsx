// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { TabStrip, tabStripTarget } from './TabStrip';

afterEach(cleanup);

function Strip({ names }: { readonly names: readonly string[] }) {
  const [shown, setShown] = useState(0);
  return (
    <>
      <TabStrip
        label="並び"
        className="strip"
        shownIndex={shown}
        onShow={setShown}
        tabs={names.map((n) => ({ key: n, content: n, id: `tab-${n}` }))}
      />
      <output>{names[shown]}</output>
    </>
  );
}

describe('TabStrip', () => {
  it.each([
    ['ArrowRight', 0, 3, 1],
    ['ArrowRight', 2, 3, 0],
    ['ArrowLeft', 0, 3, 2],
    ['Home', 2, 3, 0],
    ['End', 0, 3, 2],
    ['Enter', 1, 3, null],
    ['ArrowRight', 0, 0, null],
  ])('%s from %i of %i leads to %s', (key, at, count, expected) => {
    expect(tabStripTarget(key, at, count)).toBe(expected);
  });

  it('keeps one keyboard stop, and the arrows show and focus the tab they reach', () => {
    render(<Strip names={['一', '二', '三']} />);
    const tabs = screen.getAllByRole('tab');
    expect(screen.getByRole('tablist', { name: '並び' })).toBeTruthy();
    expect(tabs.map((t) => t.tabIndex)).toEqual([0, -1, -1]);
    tabs[0]!.focus();
    fireEvent.keyDown(tabs[0]!, { key: 'ArrowLeft' });
    expect(document.activeElement).toBe(tabs[2]);
    expect(tabs[2]!.getAttribute('aria-selected')).toBe('true');
    expect(screen.getByRole('status').textContent).toBe('三');
    fireEvent.keyDown(tabs[2]!, { key: 'a' });
    expect(document.activeElement).toBe(tabs[2]);
    fireEvent.click(tabs[1]!);
    expect(tabs.map((t) => t.tabIndex)).toEqual([-1, 0, -1]);
    expect(tabs[1]!.id).toBe('tab-二');
  });
});
