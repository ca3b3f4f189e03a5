// Search inside the diff. Hits are kept in typed arrays because a short query
// over a 100,000-row result can produce millions of them.

import type { DiffRow } from '../textDiffTypes';
import type { Side } from './diffSides';
import { unifiedEqualSide } from './unifiedRows';

export interface SearchHit {
  readonly rowIndex: number;
  readonly side: Side;
  readonly start: number;
  readonly end: number;
}

export interface SearchHitList {
  readonly count: number;
  readonly rowIndex: Int32Array;
  /** 0 for left, 1 for right. */
  readonly side: Uint8Array;
  readonly start: Int32Array;
  readonly end: Int32Array;
}

export interface SearchOptions {
  readonly caseSensitive: boolean;
  readonly unified: boolean;
  readonly changesOnly: boolean;
}

export const EMPTY_HITS: SearchHitList = {
  count: 0,
  rowIndex: new Int32Array(0),
  side: new Uint8Array(0),
  start: new Int32Array(0),
  end: new Int32Array(0),
};

/**
 * Lower-cases without moving offsets: a code point whose lower-case form has
 * another length (U+0130 becomes two code units) is kept as it is, so a hit's
 * offsets always point into the original text.
 */
export function foldCase(text: string): string {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = '';
  for (const ch of text) {
    const folded = ch.toLowerCase();
    out += folded.length === ch.length ? folded : ch;
  }
  return out;
}

class HitBuilder {
  count = 0;
  rowIndex = new Int32Array(64);
  side = new Uint8Array(64);
  start = new Int32Array(64);
  end = new Int32Array(64);

  push(rowIndex: number, side: number, start: number, end: number): void {
    if (this.count === this.rowIndex.length) this.grow();
    const i = this.count;
    this.rowIndex[i] = rowIndex;
    this.side[i] = side;
    this.start[i] = start;
    this.end[i] = end;
    this.count = i + 1;
  }

  private grow(): void {
    const size = this.rowIndex.length * 2;
    this.rowIndex = copyInto(new Int32Array(size), this.rowIndex);
    this.side = copyInto(new Uint8Array(size), this.side);
    this.start = copyInto(new Int32Array(size), this.start);
    this.end = copyInto(new Int32Array(size), this.end);
  }

  finish(): SearchHitList {
    return {
      count: this.count,
      rowIndex: this.rowIndex.subarray(0, this.count),
      side: this.side.subarray(0, this.count),
      start: this.start.subarray(0, this.count),
      end: this.end.subarray(0, this.count),
    };
  }
}

function copyInto<T extends Int32Array | Uint8Array>(target: T, source: T): T {
  target.set(source);
  return target;
}

/**
 * Folded texts are remembered per rows list, so that typing a query only
 * searches and never lower-cases the whole result again.
 */
const foldedCache = new WeakMap<readonly DiffRow[], (string | null)[]>();

function foldedSides(rows: readonly DiffRow[]): (string | null)[] {
  let folded = foldedCache.get(rows);
  if (folded === undefined) {
    folded = new Array<string | null>(rows.length * 2).fill(null);
    foldedCache.set(rows, folded);
  }
  return folded;
}

export function findSearchHits(
  rows: readonly DiffRow[],
  query: string,
  options: SearchOptions,
): SearchHitList {
  if (query === '') return EMPTY_HITS;
  const needle = options.caseSensitive ? query : foldCase(query);
  const folded = options.caseSensitive ? null : foldedSides(rows);
  const hits = new HitBuilder();
  const searchSide = (r: number, sideCode: number, content: string | null): void => {
    if (content === null || content.length < needle.length) return;
    let text = content;
    if (folded !== null) {
      const key = r * 2 + sideCode;
      text = folded[key] ?? (folded[key] = foldCase(content));
    }
    // Non-overlapping: the next search starts after the hit.
    let at = text.indexOf(needle);
    while (at !== -1) {
      hits.push(r, sideCode, at, at + needle.length);
      at = text.indexOf(needle, at + needle.length);
    }
  };
  for (let r = 0; r < rows.length; r += 1) {
    const row = rows[r]!;
    if (options.changesOnly && row.type === 'equal') continue;
    const onlySide = options.unified && row.type === 'equal' ? unifiedEqualSide(row) : null;
    if (onlySide !== 'right') searchSide(r, 0, row.leftContent);
    if (onlySide !== 'left') searchSide(r, 1, row.rightContent);
  }
  return hits.finish();
}

export function hitAt(list: SearchHitList, index: number): SearchHit | undefined {
  if (index < 0 || index >= list.count) return undefined;
  return {
    rowIndex: list.rowIndex[index]!,
    side: list.side[index] === 0 ? 'left' : 'right',
    start: list.start[index]!,
    end: list.end[index]!,
  };
}

/** Hits are ordered by row, so the first hit of a row is found by bisection. */
function firstHitAtOrAfter(list: SearchHitList, rowIndex: number): number {
  let lo = 0;
  let hi = list.count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list.rowIndex[mid]! < rowIndex) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Marks of one side of one row: [start, end, hit index] per hit. */
export function hitsForRowSide(
  list: SearchHitList,
  rowIndex: number,
  side: Side,
): { start: number; end: number; index: number }[] {
  const code = side === 'left' ? 0 : 1;
  const out: { start: number; end: number; index: number }[] = [];
  for (
    let i = firstHitAtOrAfter(list, rowIndex);
    i < list.count && list.rowIndex[i] === rowIndex;
    i += 1
  ) {
    if (list.side[i] === code) out.push({ start: list.start[i]!, end: list.end[i]!, index: i });
  }
  return out;
}

/** Next or previous hit, wrapping around at both ends. */
export function stepHitIndex(active: number, count: number, direction: 1 | -1): number {
  if (count === 0) return 0;
  return (((active + direction) % count) + count) % count;
}

export const NO_SEARCH_MATCH = '一致なし';

export function searchCounterText(query: string, count: number, active: number): string {
  if (query === '') return '';
  if (count === 0) return NO_SEARCH_MATCH;
  return `${Math.min(active, count - 1) + 1} / ${count}`;
}
