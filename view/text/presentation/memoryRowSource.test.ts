import { describe, expect, it } from 'vitest';
import { rowsOf } from './diffRowFixtures';
import { computeHunks } from './hunks';
import { memoryRowSource } from './memoryRowSource';

const rows = rowsOf('=a', '-b', '=c', '=d', '+e', '+f', '=g', '~h|H');
const source = memoryRowSource({
  rows,
  hunks: computeHunks(rows),
  leftName: 'l',
  rightName: 'r',
  lineEndingsDiffer: false,
  revision: 1,
});

describe('memoryRowSource', () => {
  it.each([
    [null, 'next', 1],
    [1, 'next', 4],
    [4, 'next', 7],
    [7, 'next', null],
    [null, 'previous', 7],
    [7, 'previous', 4],
    [5, 'previous', 4],
    [1, 'previous', null],
  ] as const)('finds the change from %s going %s at %s', async (from, direction, found) => {
    expect(await source.findChange(from, direction)).toBe(found);
  });

  it('pages the change list with the first line, counts and both line numbers', async () => {
    const page = await source.changes(1, 5);
    expect(page.total).toBe(3);
    expect(page.start).toBe(1);
    expect(page.entries.map((e) => [e.ordinal, e.start, e.count, e.status, e.label])).toEqual([
      [1, 4, 2, 'added', 'e'],
      [2, 7, 1, 'modified', 'H'],
    ]);
    expect(page.entries[0]).toMatchObject({ leftLine: null, rightLine: 4 });
    expect((await source.changes(9, 5)).entries).toEqual([]);
  });

  it('names the change holding a row, or the last before it', async () => {
    expect(await source.changeIndexOf(0)).toBe(-1);
    expect(await source.changeIndexOf(5)).toBe(1);
    expect(await source.changeIndexOf(6)).toBe(1);
  });

  it('hands out the rows of a range clipped to the result', () => {
    expect(source.rowsInRange(6, 20).map((r) => r?.index)).toEqual([6, 7]);
    expect(source.rowCount).toBe(8);
    expect(source.changeCount).toBe(3);
  });
});
