// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { searchCounterText } from './diffSearch';
import { rowsOf } from './diffRowFixtures';
import { useDiffSearch } from './useDiffSearch';

describe('the search counter while typing', () => {
  it('keeps its last count until the new query has its hits, never saying none on the way', () => {
    const rows = rowsOf('=alpha', '-beta', '+gamma');
    const counters: string[] = [];
    const { result } = renderHook(() => {
      const search = useDiffSearch({
        rows,
        unified: false,
        changesOnly: false,
        onFirstHit: () => {},
      });
      counters.push(searchCounterText(search.hitsQuery, search.hits.count, search.activeHit));
      return search;
    });
    act(() => result.current.openBar());
    act(() => result.current.setQuery('a'));
    act(() => result.current.setQuery('al'));
    expect(counters.at(-1)).toBe('1 / 2');
    expect(counters).not.toContain('一致なし');
    act(() => result.current.setQuery('zz'));
    expect(counters.at(-1)).toBe('一致なし');
  });
});
