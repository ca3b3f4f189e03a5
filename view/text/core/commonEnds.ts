import type { LineEndingKind } from '../textDiffTypes';

// Common head and tail of two texts, cut at line starts: every line in them is
// the same on both sides, break included, so a line diff can leave them out
// and pair them as equal rows. Found by comparing slices (the engine compares
// flat strings as blocks of memory) and narrowing down to the first
// difference, so identical-but-one texts cost a few memory scans.

const CHUNK = 4096;

/** Length of the longest common prefix of `a` and `b`. */
export function commonPrefixLength(a: string, b: string): number {
  const limit = Math.min(a.length, b.length);
  let at = 0;
  let step = CHUNK;
  while (at < limit) {
    const size = Math.min(step, limit - at);
    if (a.slice(at, at + size) === b.slice(at, at + size)) {
      at += size;
      step *= 2;
    } else if (size > 64) {
      step = size >> 2;
    } else {
      while (at < limit && a.charCodeAt(at) === b.charCodeAt(at)) at++;
      return at;
    }
  }
  return at;
}

/** Length of the longest common suffix of `a` and `b`, at most `limit`. */
export function commonSuffixLength(a: string, b: string, limit: number): number {
  const max = Math.min(a.length, b.length, limit);
  let at = 0;
  let step = CHUNK;
  while (at < max) {
    const size = Math.min(step, max - at);
    if (
      a.slice(a.length - at - size, a.length - at) === b.slice(b.length - at - size, b.length - at)
    ) {
      at += size;
      step *= 2;
    } else if (size > 64) {
      step = size >> 2;
    } else {
      while (at < max && a.charCodeAt(a.length - 1 - at) === b.charCodeAt(b.length - 1 - at)) at++;
      return at;
    }
  }
  return at;
}

export interface CommonEnds {
  /** UTF-16 length of the common head: 0 or just after a line feed. */
  readonly head: number;
  /** UTF-16 length of the common tail: it starts a line on both sides. */
  readonly tail: number;
}

/** The common head and tail of two texts, cut so that both hold whole lines only. */
export function commonLineEnds(a: string, b: string): CommonEnds {
  const prefix = commonPrefixLength(a, b);
  // lastIndexOf reads a negative start as 0, so an empty prefix is its own case.
  let head = 0;
  if (prefix === a.length && prefix === b.length) head = prefix;
  else if (prefix > 0) head = a.lastIndexOf('\n', prefix - 1) + 1;
  const room = Math.min(a.length, b.length) - head;
  const suffix = commonSuffixLength(a, b, room);
  if (suffix === 0) return { head, tail: 0 };
  let startA = a.length - suffix;
  const startB = b.length - suffix;
  const lineStart = (text: string, at: number) => at === head || text.charCodeAt(at - 1) === 10;
  if (!lineStart(a, startA) || !lineStart(b, startB)) {
    const feed = a.indexOf('\n', startA);
    startA = feed < 0 ? a.length : feed + 1;
  }
  return { head, tail: a.length - startA };
}

/** The line endings of a whole text from those of its parts. */
export function joinLineEndings(kinds: readonly LineEndingKind[]): LineEndingKind {
  let joined: LineEndingKind = 'none';
  for (const kind of kinds) {
    if (kind === 'none' || kind === joined) continue;
    joined = joined === 'none' ? kind : 'mixed';
  }
  return joined;
}
