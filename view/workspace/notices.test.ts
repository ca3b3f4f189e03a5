// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import {
  createNoticeStore,
  dismissNoticesOnEscape,
  ERROR_NOTICE_MS,
  NOTICE_MS,
  noticesOn,
} from './notices';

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

describe('the notice store', () => {
  function fakeTimers() {
    const pending = new Map<number, { run: () => void; ms: number }>();
    let next = 0;
    return {
      pending,
      timers: {
        set: (run: () => void, ms: number) => {
          next += 1;
          pending.set(next, { run, ms });
          return next;
        },
        clear: (handle: unknown) => void pending.delete(handle as number),
      },
      fire: () => {
        for (const [id, t] of [...pending]) {
          pending.delete(id);
          t.run();
        }
      },
    };
  }

  it('keeps notices side by side, newest last, at most four, and an id updates in place', () => {
    const t = fakeTimers();
    const store = createNoticeStore(t.timers);
    const notices = noticesOn(store);
    for (const n of [1, 2, 3, 4, 5]) notices.info(`n${n}`);
    expect(store.getSnapshot().map((n) => n.title)).toEqual(['n2', 'n3', 'n4', 'n5']);
    expect(t.pending.size).toBe(4);
    store.show({ id: 'update', kind: 'loading', title: 'ダウンロード中', durationMs: null });
    store.show({ id: 'update', kind: 'success', title: '更新しました', durationMs: null });
    expect(
      store
        .getSnapshot()
        .filter((n) => n.id === 'update')
        .map((n) => n.title),
    ).toEqual(['更新しました']);
  });

  it('lets each notice go after its time, errors later, persistent ones never, none while paused', () => {
    const t = fakeTimers();
    const store = createNoticeStore(t.timers);
    const notices = noticesOn(store);
    notices.success('ok');
    notices.error('failed');
    notices.warning('kept', { persistent: true });
    expect([...t.pending.values()].map((p) => p.ms)).toEqual([NOTICE_MS, ERROR_NOTICE_MS]);
    store.setPaused(true);
    expect(t.pending.size).toBe(0);
    store.setPaused(false);
    t.fire();
    expect(store.getSnapshot().map((n) => n.title)).toEqual(['kept']);
    notices.dismissAll();
    expect(store.getSnapshot()).toEqual([]);
  });
});
