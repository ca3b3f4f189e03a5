// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';
import { lastAnnouncement } from '../announcer';
import { TAB_FAILED_TITLE, TabErrorBoundary } from './TabErrorBoundary';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let fail = true;
function Reader() {
  if (fail) throw new RangeError('Out of memory');
  return <p>比較結果</p>;
}

describe('a tab that fails to draw', () => {
  it('shows its own failure, leaves the tab beside it drawn, and goes back to its input', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const host = document.createElement('div');
    document.body.append(host);
    const onBack = vi.fn(() => {
      fail = false;
    });
    const root = createRoot(host);
    const before = lastAnnouncement().count;
    await act(async () =>
      root.render(
        <>
          <section id="a">
            <TabErrorBoundary onBack={onBack}>
              <Reader />
            </TabErrorBoundary>
          </section>
          <section id="b">
            <TabErrorBoundary onBack={() => undefined}>
              <p>別のタブ</p>
            </TabErrorBoundary>
          </section>
        </>,
      ),
    );
    expect(host.querySelector('#a')!.textContent).toContain(TAB_FAILED_TITLE);
    expect(host.querySelector('#a')!.textContent).toContain('Out of memory');
    expect(host.querySelector('#b')!.textContent).toBe('別のタブ');
    // Heard once in the window's live region, and not again from an alert of the tab's own.
    expect(lastAnnouncement().count - before).toBe(1);
    expect(lastAnnouncement().text).toBe(`${TAB_FAILED_TITLE}: Out of memory`);
    expect(host.querySelector('[role=alert], [aria-live]')).toBeNull();
    await act(async () => host.querySelector<HTMLButtonElement>('#a button')!.click());
    expect(onBack).toHaveBeenCalledOnce();
    expect(host.querySelector('#a')!.textContent).toBe('比較結果');
    await act(async () => root.unmount());
  });
});
