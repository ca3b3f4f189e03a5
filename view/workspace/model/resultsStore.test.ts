import { describe, expect, it, vi } from 'vitest';
import type { DiffResultsPublisher } from '../../text/presentation/resultsPublisher';
import { createResultsStore, createResultsStoreRegistry, type OutlineValue } from './resultsStore';

const outline = (over: Partial<OutlineValue> = {}): OutlineValue => ({
  unit: 'ハンク',
  nodes: [
    {
      id: 'comparison',
      label: 'a ↔ b',
      children: [
        { id: 'h0', label: 'x', detail: '1', status: 'modified', count: 1 },
        { id: 'h4', label: 'y', detail: '5', status: 'added', count: 2 },
      ],
    },
  ],
  revision: 1,
  activeId: 'h0',
  note: null,
  ...over,
});

describe('the per-tab results store', () => {
  it('fits what the diff view publishes', () => {
    const publisher: DiffResultsPublisher = createResultsStore();
    expect(typeof publisher.publish).toBe('function');
  });

  it('tells listeners only when the outline really changes', () => {
    const store = createResultsStore();
    const heard = vi.fn();
    store.subscribe(heard);
    const owner = {};
    store.publish('outline', owner, outline());
    store.publish('outline', owner, outline());
    expect(heard).toHaveBeenCalledTimes(1);
    store.publish('outline', owner, outline({ activeId: 'h4' }));
    const relabelled = outline();
    const children = relabelled.nodes![0]!.children!;
    store.publish('outline', owner, {
      ...relabelled,
      nodes: [
        { ...relabelled.nodes![0]!, children: [children[0]!, { ...children[1]!, count: 3 }] },
      ],
    });
    expect(heard).toHaveBeenCalledTimes(3);
  });

  it('compares the other slots by their top-level fields', () => {
    const store = createResultsStore();
    const heard = vi.fn();
    store.subscribe(heard);
    const owner = {};
    store.publish('navigation', owner, { count: 2, activeIndex: 0, unit: '差分' });
    store.publish('navigation', owner, { count: 2, activeIndex: 0, unit: '差分' });
    store.publish('navigation', owner, { count: 2, activeIndex: 1, unit: '差分' });
    expect(heard).toHaveBeenCalledTimes(2);
  });

  it('lets only the current owner empty a slot, and empties the navigator with the outline', () => {
    const store = createResultsStore();
    const first = {};
    const second = {};
    store.publish('outline', first, outline());
    store.publish('outline', second, outline({ revision: 2 }));
    store.release('outline', first);
    expect(store.get('outline')?.owner).toBe(second);
    expect(store.getNavigator().revision).toBe(2);
    store.release('outline', second);
    expect(store.get('outline')).toBeNull();
    expect(store.getNavigator().nodes).toEqual([]);
  });

  it('goes to an item by selecting it, expanding its ancestors and asking the owner to scroll', () => {
    const store = createResultsStore();
    const goToItem = vi.fn();
    store.publish('outline', {}, outline(), { goToItem });
    store.goToItem('h4');
    expect(store.getNavigator().selectedId).toBe('h4');
    expect([...store.getNavigator().expandedIds]).toEqual(['comparison']);
    expect(goToItem).toHaveBeenCalledWith('h4');
    store.goToItem('missing');
    expect(goToItem).toHaveBeenCalledTimes(1);
  });

  it('steps through the navigation owner and reveals lines through one registered view', () => {
    const store = createResultsStore();
    const step = vi.fn();
    store.publish('navigation', {}, { count: 1 }, { step });
    store.step('next');
    expect(step).toHaveBeenCalledWith('next');
    expect(store.revealLine('left', 3)).toBe(false);
    const view = {};
    store.setRevealLine(view, (_side, line) => line <= 10);
    expect(store.revealLine('right', 3)).toBe(true);
    expect(store.revealLine('right', 30)).toBe(false);
    store.setRevealLine({}, null);
    expect(store.revealLine('right', 3)).toBe(true);
    store.setRevealLine(view, null);
    expect(store.revealLine('right', 3)).toBe(false);
  });

  it('keeps one store per open tab and drops those of closed tabs', () => {
    const registry = createResultsStoreRegistry();
    const a = registry.storeFor('a');
    expect(registry.storeFor('a')).toBe(a);
    registry.storeFor('b');
    registry.retain(['b']);
    expect(registry.storeFor('a')).not.toBe(a);
  });
});
