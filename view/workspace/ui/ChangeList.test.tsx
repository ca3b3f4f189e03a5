// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { createResultsStore } from '../model/resultsStore';
import { ChangeList } from './ChangeList';

afterEach(cleanup);

describe('the list of changes', () => {
  it('is one stop of the keyboard, moved through with the arrow keys', () => {
    const results = createResultsStore();
    results.publish(
      'outline',
      {},
      {
        unit: '差分',
        items: ['one', 'two', 'three'].map((label, i) => ({
          id: `h${i}`,
          label,
          status: 'modified',
        })),
        revision: 0,
        activeId: 'h1',
        note: null,
      },
    );
    render(<ChangeList results={results} />);
    const items = () => [...document.querySelectorAll<HTMLButtonElement>('.change-item')];
    // The chosen change is the stop.
    expect(items().map((b) => b.tabIndex)).toEqual([-1, 0, -1]);
    items()[1]!.focus();
    fireEvent.keyDown(items()[1]!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(items()[2]);
    expect(items().map((b) => b.tabIndex)).toEqual([-1, -1, 0]);
    fireEvent.keyDown(items()[2]!, { key: 'Home' });
    expect(document.activeElement).toBe(items()[0]);
    fireEvent.keyDown(items()[0]!, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(items()[0]);
    fireEvent.keyDown(items()[0]!, { key: 'End' });
    expect(screen.getByRole('button', { name: 'three' })).toBe(document.activeElement);
  });
});
