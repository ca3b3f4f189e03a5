import { describe, expect, it } from 'vitest';
import { boundSummary } from './summaries';

describe('boundSummary', () => {
  it('keeps short summaries and cuts long ones on a cluster boundary', () => {
    expect(boundSummary('short')).toBe('short');
    const long = `${'a'.repeat(16382)}e\u0301\u0301xyz`;
    const cut = boundSummary(long);
    expect(cut).toBe(`${'a'.repeat(16382)}…`);
    expect(boundSummary('b'.repeat(20000))).toBe(`${'b'.repeat(16383)}…`);
  });
});
