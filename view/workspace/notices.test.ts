// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { dismissNoticesOnEscape } from './notices';

describe('notices and Escape', () => {
  it.each([
    ['Escape with notices on screen', { key: 'Escape' }, true, 1],
    ['Escape with none', { key: 'Escape' }, false, 0],
    ['another key', { key: 'Enter' }, true, 0],
    ['Escape during composition', { key: 'Escape', isComposing: true }, true, 0],
  ])('dismisses on %s as it should', (_, init, shown, calls) => {
    const target = new EventTarget() as unknown as Window;
    const dismissAll = vi.fn();
    const stop = dismissNoticesOnEscape(target, { dismissAll, anyShown: () => shown });
    target.dispatchEvent(new KeyboardEvent('keydown', init));
    expect(dismissAll).toHaveBeenCalledTimes(calls);
    stop();
    target.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(dismissAll).toHaveBeenCalledTimes(calls);
  });

  it('leaves a key that the page used already', () => {
    const target = new EventTarget() as unknown as Window;
    const dismissAll = vi.fn();
    dismissNoticesOnEscape(target, { dismissAll, anyShown: () => true });
    const used = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    used.preventDefault();
    target.dispatchEvent(used);
    expect(dismissAll).not.toHaveBeenCalled();
  });
});
