// A longest common subsequence by the Hunt–Szymanski method: every pair of
// equal elements is visited once, each with a binary search, so the cost is
// O((r + n) log n) for r such pairs. It is the right tool when lines are
// mostly distinct but far apart (a reordered list), where Myers' search
// needs time proportional to the length times the edit distance.

/** Equal pairs of `a` and `b` between all of them; a quick count before choosing. */
export function matchingPairs(a: Int32Array, b: Int32Array, valueCount: number): number {
  const counts = new Float64Array(valueCount);
  for (let j = 0; j < b.length; j++) {
    const v = b[j] as number;
    counts[v] = (counts[v] as number) + 1;
  }
  let pairs = 0;
  for (let i = 0; i < a.length; i++) pairs += counts[a[i] as number] as number;
  return pairs;
}

/** Index pairs (left[t], right[t]) of a longest common subsequence, in order. */
export function sparseLcs(
  a: Int32Array,
  b: Int32Array,
  valueCount: number,
): { readonly left: Int32Array; readonly right: Int32Array } {
  // Right positions of each value, ascending, in one flat array.
  const start = new Int32Array(valueCount + 1);
  for (let j = 0; j < b.length; j++) {
    const v = (b[j] as number) + 1;
    start[v] = (start[v] as number) + 1;
  }
  for (let v = 0; v < valueCount; v++)
    start[v + 1] = (start[v + 1] as number) + (start[v] as number);
  const fill = start.slice(0, valueCount);
  const positions = new Int32Array(b.length);
  for (let j = 0; j < b.length; j++) {
    const v = b[j] as number;
    positions[fill[v] as number] = j;
    fill[v] = (fill[v] as number) + 1;
  }
  // thresholds[k]: the smallest right end of a common subsequence of length k + 1.
  const thresholds = new Int32Array(Math.min(a.length, b.length) + 1);
  const tails = new Int32Array(thresholds.length);
  let length = 0;
  let nodeLeft: Int32Array = new Int32Array(1024);
  let nodeRight: Int32Array = new Int32Array(1024);
  let nodePrevious: Int32Array = new Int32Array(1024);
  let nodes = 0;
  for (let i = 0; i < a.length; i++) {
    const v = a[i] as number;
    // Descending, so that one left element never extends its own chain.
    for (let p = (start[v + 1] as number) - 1; p >= (start[v] as number); p--) {
      const j = positions[p] as number;
      let lo = 0;
      let hi = length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if ((thresholds[mid] as number) < j) lo = mid + 1;
        else hi = mid;
      }
      if (lo < length && thresholds[lo] === j) continue;
      if (nodes === nodeLeft.length) {
        nodeLeft = grow(nodeLeft);
        nodeRight = grow(nodeRight);
        nodePrevious = grow(nodePrevious);
      }
      nodeLeft[nodes] = i;
      nodeRight[nodes] = j;
      nodePrevious[nodes] = lo > 0 ? (tails[lo - 1] as number) : -1;
      thresholds[lo] = j;
      tails[lo] = nodes++;
      if (lo === length) length++;
    }
  }
  const left = new Int32Array(length);
  const right = new Int32Array(length);
  for (let t = length - 1, node = length > 0 ? (tails[length - 1] as number) : -1; t >= 0; t--) {
    left[t] = nodeLeft[node] as number;
    right[t] = nodeRight[node] as number;
    node = nodePrevious[node] as number;
  }
  return { left, right };
}

function grow(values: Int32Array): Int32Array {
  const grown = new Int32Array(values.length * 2);
  grown.set(values);
  return grown;
}
