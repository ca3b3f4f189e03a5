// A longest common subsequence by bit-parallel dynamic programming: a row of
// the classic table is a bit vector over the right side, and one row follows
// from the previous with a few word operations per 32 right elements (the
// recurrence of Allison and Dix, in Hyyrö's form). Hirschberg's split keeps
// the memory linear: the left side is halved, the best split point of the
// right side is found from a forward and a backward pass, and each half is
// solved on its own. It costs about 2 · n · m / 32 word steps whatever the
// edit distance, which beats Myers' search when many lines drawn from a few
// distinct ones are far from each other.

// Boxes of at most this many cells are solved by the plain table.
const SMALL_BOX = 4096;

// Match mask words the table may hold at once (32 MB).
const MAX_MASK_WORDS = 1 << 23;

/** Whether the match masks of `b`'s distinct values fit the memory allowed. */
export function bitLcsFits(b: Int32Array, valueCount: number): boolean {
  const seen = new Uint8Array(valueCount);
  let distinct = 0;
  for (let j = 0; j < b.length; j++) {
    const v = b[j] as number;
    if (seen[v] === 0) {
      seen[v] = 1;
      distinct++;
    }
  }
  return distinct * Math.ceil(b.length / 32) <= MAX_MASK_WORDS;
}

/** Word steps the whole run takes: both passes over every level of halving. */
export function bitLcsWork(n: number, m: number): number {
  return 2 * n * Math.ceil(m / 32);
}

class PairList {
  left = new Int32Array(1024);
  right = new Int32Array(1024);
  length = 0;

  push(i: number, j: number): void {
    if (this.length === this.left.length) {
      const left = new Int32Array(this.length * 2);
      const right = new Int32Array(this.length * 2);
      left.set(this.left);
      right.set(this.right);
      this.left = left;
      this.right = right;
    }
    this.left[this.length] = i;
    this.right[this.length] = j;
    this.length++;
  }
}

class Solver {
  private readonly slotOf: Int32Array;
  readonly pairs = new PairList();

  constructor(
    private readonly a: Int32Array,
    private readonly b: Int32Array,
    valueCount: number,
  ) {
    this.slotOf = new Int32Array(valueCount).fill(-1);
  }

  /**
   * Common subsequence lengths of a[aLo, aHi) with every prefix of
   * b[bLo, bHi) (or, reversed, of the two sides' suffixes): entry j is the
   * length for the first (or last) j right elements.
   */
  private lengths(aLo: number, aHi: number, bLo: number, bHi: number, reverse: boolean) {
    const { a, b, slotOf } = this;
    const m = bHi - bLo;
    const words = Math.ceil(m / 32);
    // Match masks of the values found in the right range.
    const used: number[] = [];
    for (let j = bLo; j < bHi; j++) {
      const v = b[j] as number;
      if ((slotOf[v] as number) < 0) {
        slotOf[v] = used.length;
        used.push(v);
      }
    }
    const masks = new Uint32Array(used.length * words);
    for (let p = 0; p < m; p++) {
      const v = b[reverse ? bHi - 1 - p : bLo + p] as number;
      const at = (slotOf[v] as number) * words + (p >>> 5);
      masks[at] = ((masks[at] as number) | (1 << (p & 31))) >>> 0;
    }
    const row = new Uint32Array(words).fill(0xffffffff);
    for (let t = 0; t < aHi - aLo; t++) {
      const slot = slotOf[a[reverse ? aHi - 1 - t : aLo + t] as number] as number;
      if (slot < 0) continue;
      const base = slot * words;
      let carry = 0;
      for (let w = 0; w < words; w++) {
        const v = row[w] as number;
        const match = masks[base + w] as number;
        const u = (v & match) >>> 0;
        const sum = v + u + carry;
        carry = sum > 0xffffffff ? 1 : 0;
        row[w] = ((sum >>> 0) | (v & ~match)) >>> 0;
      }
    }
    for (const v of used) slotOf[v] = -1;
    const out = new Int32Array(m + 1);
    for (let p = 0; p < m; p++) {
      const zero = (((row[p >>> 5] as number) >>> (p & 31)) & 1) === 0 ? 1 : 0;
      out[p + 1] = (out[p] as number) + zero;
    }
    return out;
  }

  /** The plain table with its trace, for a small box. */
  private table(aLo: number, aHi: number, bLo: number, bHi: number): void {
    const { a, b } = this;
    const n = aHi - aLo;
    const m = bHi - bLo;
    const cells = new Int32Array((n + 1) * (m + 1));
    for (let i = n - 1; i >= 0; i--) {
      for (let j = m - 1; j >= 0; j--) {
        cells[i * (m + 1) + j] =
          a[aLo + i] === b[bLo + j]
            ? (cells[(i + 1) * (m + 1) + j + 1] as number) + 1
            : Math.max(
                cells[(i + 1) * (m + 1) + j] as number,
                cells[i * (m + 1) + j + 1] as number,
              );
      }
    }
    let i = 0;
    let j = 0;
    while (i < n && j < m) {
      if (a[aLo + i] === b[bLo + j]) {
        this.pairs.push(aLo + i, bLo + j);
        i++;
        j++;
      } else if (
        (cells[(i + 1) * (m + 1) + j] as number) >= (cells[i * (m + 1) + j + 1] as number)
      ) {
        i++;
      } else {
        j++;
      }
    }
  }

  solve(aLo: number, aHi: number, bLo: number, bHi: number): void {
    const n = aHi - aLo;
    const m = bHi - bLo;
    if (n === 0 || m === 0) return;
    if (n * m <= SMALL_BOX || n === 1) {
      this.table(aLo, aHi, bLo, bHi);
      return;
    }
    const mid = aLo + (n >> 1);
    const forward = this.lengths(aLo, mid, bLo, bHi, false);
    const backward = this.lengths(mid, aHi, bLo, bHi, true);
    let split = 0;
    let best = -1;
    for (let j = 0; j <= m; j++) {
      const total = (forward[j] as number) + (backward[m - j] as number);
      if (total > best) {
        best = total;
        split = j;
      }
    }
    this.solve(aLo, mid, bLo, bLo + split);
    this.solve(mid, aHi, bLo + split, bHi);
  }
}

/** Index pairs (left[t], right[t]) of a longest common subsequence, in order. */
export function bitLcs(
  a: Int32Array,
  b: Int32Array,
  valueCount: number,
): { readonly left: Int32Array; readonly right: Int32Array } {
  const solver = new Solver(a, b, valueCount);
  solver.solve(0, a.length, 0, b.length);
  const { pairs } = solver;
  return { left: pairs.left.slice(0, pairs.length), right: pairs.right.slice(0, pairs.length) };
}
