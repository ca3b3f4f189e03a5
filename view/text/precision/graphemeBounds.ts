import { graphemeSegments } from 'unicode-segmenter/grapheme';

// Extended grapheme cluster boundaries (Unicode 17.0.0, UAX #29), quickly.
// Between two code units below U+0300 there is always a boundary except
// within CR LF: no character in that range extends, joins or prepends (those
// classes start at U+0300, and the pictographic © and ® only join through a
// ZWJ, which is above it). Such stretches are split here directly; everything
// else goes through the segmenter, cut at a point where two such units meet,
// which is a boundary whatever comes before or after.

const SIMPLE_LIMIT = 0x300;

/** End offset of every cluster, in order. */
export function graphemeEnds(text: string): Int32Array {
  let ends = new Int32Array(Math.min(text.length, 1 << 16) + 1);
  let count = 0;
  const push = (end: number) => {
    if (count === ends.length) {
      const grown = new Int32Array(ends.length * 2);
      grown.set(ends);
      ends = grown;
    }
    ends[count++] = end;
  };
  const length = text.length;
  let i = 0;
  while (i < length) {
    const c = text.charCodeAt(i);
    const next = i + 1 < length ? text.charCodeAt(i + 1) : 0;
    if (c < SIMPLE_LIMIT && next < SIMPLE_LIMIT) {
      const crlf = c === 13 && next === 10;
      i += crlf ? 2 : 1;
      push(i);
      continue;
    }
    // A complex stretch: up to where two simple units meet (not CR LF).
    let j = i + 1;
    while (j < length) {
      const before = text.charCodeAt(j - 1);
      const here = text.charCodeAt(j);
      if (before < SIMPLE_LIMIT && here < SIMPLE_LIMIT && !(before === 13 && here === 10)) break;
      j++;
    }
    for (const { segment, index } of graphemeSegments(text.slice(i, j))) {
      push(i + index + segment.length);
    }
    i = j;
  }
  return ends.subarray(0, count);
}
