// Character-level comparison of the two sides of a modified row, for rows that
// arrive without inline ranges. Myers' O(ND) greedy algorithm (E. W. Myers, "An
// O(ND) Difference Algorithm and Its Variations", 1986) runs over code points,
// so a mark never splits a surrogate pair; offsets are reported in UTF-16 code
// units like every other range of a row.

import type { InlineRange } from '../textDiffTypes';

/**
 * Bounds the edit distance the search explores. The trace it keeps grows with
 * the square of the distance; two lines further apart than this are marked
 * from their first to their last differing character instead.
 */
export const MAX_CHAR_EDITS = 1000;

export interface CharDiffRanges {
  readonly left: InlineRange[];
  readonly right: InlineRange[];
}

interface CodePoints {
  readonly values: number[];
  /** UTF-16 offset of each code point, plus the text's length at the end. */
  readonly offsets: number[];
}

function codePoints(text: string): CodePoints {
  const values: number[] = [];
  const offsets: number[] = [];
  let i = 0;
  while (i < text.length) {
    const cp = text.codePointAt(i)!;
    values.push(cp);
    offsets.push(i);
    i += cp > 0xffff ? 2 : 1;
  }
  offsets.push(text.length);
  return { values, offsets };
}

/**
 * Edit script of a against b as two flags per position: true where a code
 * point of a is removed or one of b is added. Null when the distance exceeds
 * the limit.
 */
export function myersEditFlags(
  a: readonly number[],
  b: readonly number[],
  maxEdits: number = MAX_CHAR_EDITS,
): { removed: boolean[]; added: boolean[] } | null {
  const n = a.length;
  const m = b.length;
  const max = Math.min(n + m, maxEdits);
  const offset = max + 1;
  const v = new Int32Array(2 * max + 3);
  const trace: Int32Array[] = [];
  let found = -1;
  for (let d = 0; d <= max && found === -1; d += 1) {
    for (let k = -d; k <= d; k += 2) {
      // Extend from the insertion neighbour only when it reached further along a.
      let x =
        k === -d || (k !== d && v[offset + k - 1]! < v[offset + k + 1]!)
          ? v[offset + k + 1]!
          : v[offset + k - 1]! + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x += 1;
        y += 1;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
    trace.push(v.slice(offset - d, offset + d + 1));
  }
  if (found === -1) return null;

  const removed = new Array<boolean>(n).fill(false);
  const added = new Array<boolean>(m).fill(false);
  let x = n;
  let y = m;
  for (let d = found; d > 0; d -= 1) {
    const prev = trace[d - 1]!;
    const at = (k: number): number => prev[k + d - 1]!;
    const k = x - y;
    const down = k === -d || (k !== d && at(k - 1) < at(k + 1));
    const prevK = down ? k + 1 : k - 1;
    const prevX = at(prevK);
    const prevY = prevX - prevK;
    while (x > prevX && y > prevY) {
      x -= 1;
      y -= 1;
    }
    if (down) added[prevY] = true;
    else removed[prevX] = true;
    x = prevX;
    y = prevY;
  }
  return { removed, added };
}

function flagsToRanges(
  flags: readonly boolean[],
  offsets: readonly number[],
  base: number,
): InlineRange[] {
  const ranges: InlineRange[] = [];
  let i = 0;
  while (i < flags.length) {
    if (!flags[i]) {
      i += 1;
      continue;
    }
    const start = i;
    while (i < flags.length && flags[i]) i += 1;
    ranges.push([offsets[base + start]!, offsets[base + i]!]);
  }
  return ranges;
}

export function charDiffRanges(
  left: string,
  right: string,
  maxEdits: number = MAX_CHAR_EDITS,
): CharDiffRanges {
  if (left === right) return { left: [], right: [] };
  const a = codePoints(left);
  const b = codePoints(right);
  let prefix = 0;
  const shorter = Math.min(a.values.length, b.values.length);
  while (prefix < shorter && a.values[prefix] === b.values[prefix]) prefix += 1;
  let suffix = 0;
  while (
    suffix < shorter - prefix &&
    a.values[a.values.length - 1 - suffix] === b.values[b.values.length - 1 - suffix]
  ) {
    suffix += 1;
  }
  const midA = a.values.slice(prefix, a.values.length - suffix);
  const midB = b.values.slice(prefix, b.values.length - suffix);
  const flags = myersEditFlags(midA, midB, maxEdits);
  if (flags === null) {
    const whole = (cp: CodePoints, length: number): InlineRange[] =>
      length === 0 ? [] : [[cp.offsets[prefix]!, cp.offsets[prefix + length]!]];
    return { left: whole(a, midA.length), right: whole(b, midB.length) };
  }
  return {
    left: flagsToRanges(flags.removed, a.offsets, prefix),
    right: flagsToRanges(flags.added, b.offsets, prefix),
  };
}
