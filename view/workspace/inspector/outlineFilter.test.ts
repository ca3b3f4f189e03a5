import { describe, expect, it } from 'vitest';
import { leafMatches, NO_FILTERS, type DiffStatus } from './outlineFilter';

const leaf = (entry: object) => ({ entry: { id: 'x', label: 'x', ...entry }, ancestors: [] });

describe('the list filter for moved blocks', () => {
  it('matches a change holding a move, whatever its own status, besides the statuses chosen', () => {
    const only = (...statuses: DiffStatus[]) => ({
      ...NO_FILTERS,
      diffStatuses: new Set(statuses),
    });
    const reviews = new Map();
    expect(leafMatches(leaf({ status: 'removed', moved: true }), only('moved'), reviews)).toBe(
      true,
    );
    expect(leafMatches(leaf({ status: 'removed' }), only('moved'), reviews)).toBe(false);
    expect(leafMatches(leaf({ status: 'added' }), only('moved', 'added'), reviews)).toBe(true);
  });
});
