import { describe, expect, it } from 'vitest';
import type { SearchStatus } from './nativeCommands';
import { NativeSearch, occurrences, searchCounterText, type NativeSearchApi } from './nativeSearch';

function api(statuses: SearchStatus[]) {
  const released: string[] = [];
  const cancelled: string[] = [];
  const starts: unknown[] = [];
  let n = 0;
  const fake: NativeSearchApi = {
    start: async (args) => {
      starts.push(args);
      n += 1;
      return { searchId: `search-${n}` };
    },
    status: async () => statuses.shift() ?? statuses[0]!,
    cancel: async (id) => void cancelled.push(id),
    release: async (id) => void released.push(id),
  };
  return { fake, released, cancelled, starts };
}

const running = (progress: number): SearchStatus => ({
  searchId: 'search-1',
  phase: 'running',
  progress,
  position: null,
  side: null,
  wrapped: false,
  error: null,
});

describe('searching a native result', () => {
  it('polls the job until it finds the row, then releases it', async () => {
    const { fake, released, starts } = api([
      running(30),
      { ...running(100), phase: 'completed', position: 4_000_000, side: 'right', wrapped: true },
    ]);
    const search = new NativeSearch({
      api: fake,
      sessionId: 's',
      layout: 'split',
      wait: async () => {},
    });
    const seen: string[] = [];
    search.subscribe(() => seen.push(searchCounterText(search.getState(), null)));
    const state = await search.run({
      query: 'x',
      caseSensitive: false,
      direction: 'next',
      from: 10,
    });
    expect(state).toEqual({ kind: 'found', position: 4_000_000, side: 'right', wrapped: true });
    expect(seen).toContain('検索中… 30%');
    expect(searchCounterText(state, 12)).toBe('右 12 行目（折り返し）');
    expect(starts[0]).toMatchObject({ fromIndex: 10, direction: 'next', layout: 'split' });
    expect(released).toEqual(['search-1']);
  });

  it('says 一致なし when nothing holds the text, and cancels a step under way', async () => {
    const { fake, cancelled } = api([{ ...running(100), phase: 'completed' }]);
    const search = new NativeSearch({
      api: fake,
      sessionId: 's',
      layout: 'unified',
      wait: async () => {},
    });
    expect(
      searchCounterText(
        await search.run({ query: 'x', caseSensitive: true, direction: 'previous', from: null }),
        null,
      ),
    ).toBe('一致なし');

    const slow = api([running(5)]);
    let release: () => void = () => {};
    const waiting = new NativeSearch({
      api: slow.fake,
      sessionId: 's',
      layout: 'split',
      wait: () => new Promise((resolve) => (release = resolve)),
    });
    const step = waiting.run({ query: 'x', caseSensitive: false, direction: 'next', from: null });
    await new Promise((r) => setTimeout(r, 0));
    waiting.cancel();
    release();
    await step;
    expect(waiting.getState()).toEqual({ kind: 'cancelled' });
    expect(slow.cancelled).toEqual(['search-1']);
    expect(cancelled).toEqual([]);
  });

  it.each([
    [
      'abab',
      'ab',
      false,
      [
        [0, 2],
        [2, 4],
      ],
    ],
    ['aaa', 'aa', false, [[0, 2]]],
    ['Omega', 'omega', false, [[0, 5]]],
    ['Omega', 'omega', true, []],
  ])('marks %s with %s (case %s)', (text, query, caseSensitive, expected) => {
    expect(occurrences(text, query, caseSensitive).map((h) => [h.start, h.end])).toEqual(expected);
  });
});
