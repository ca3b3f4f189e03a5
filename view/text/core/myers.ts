// Myers' O(ND) difference algorithm ("An O(ND) Difference Algorithm and Its
// Variations", 1986), greedy forward search over diagonals.
//
// Sequences are interned integers, so the snakes compare numbers only. On
// diagonal k the path is extended from the insertion neighbour (k + 1) only
// when that neighbour reached strictly further in the left sequence, else from
// the deletion neighbour (k − 1); ties therefore put deletions before
// insertions. Every caller (plain rows, profile rows, word and smart
// alignment) relies on that exact choice, so the search below must reproduce
// the textbook loop step for step.
//
// Work is restricted to the diagonals that can still hold a point inside the
// grid after d edits (x + y ≥ d bounds k to [d − 2M, 2N − d]); the neighbours
// outside that band lead out of the grid and are never taken. A cheap greedy
// common subsequence gives an upper bound U of the edit length, and after d
// edits only diagonals within U − d of the end diagonal can still matter;
// they depend only on each other, so pruning the rest changes nothing and
// halves the work. A common prefix is skipped because the d = 0 snake
// consumes it anyway; a common suffix is
// NOT skipped: clipping the grid there changes which neighbour wins later
// ties. The per-step frontiers are kept for the backtrack; beyond a memory
// budget only every C-th frontier is kept and the others are recomputed block
// by block while backtracking.

export type EditOp = 'equal' | 'delete' | 'insert';

/** A run of adjacent steps of one kind. */
export interface EditRun {
  readonly op: EditOp;
  readonly leftStart: number;
  readonly rightStart: number;
  /** Steps in the run: lines (or tokens) on the side(s) the op touches. */
  readonly length: number;
}

export interface MyersOptions {
  /** Largest edit length the caller accepts; the search stops beyond it. */
  readonly maxEditLength?: number;
  /** Wall-clock deadline (same clock as `now`). */
  readonly deadline?: number;
  readonly now?: () => number;
  /** Called once per edit step with the element comparisons of that step; may throw. */
  readonly onComparisons?: (count: number) => void;
  /** Frontier entries kept before thinning to checkpoints (default 2^24). */
  readonly traceBudget?: number;
  /**
   * Largest work the caller accepts, in diagonals visited plus element
   * comparisons of the search; a deterministic stand-in for time.
   */
  readonly workBudget?: number;
}

export type MyersOutcome =
  | { readonly kind: 'done'; readonly editLength: number; readonly runs: EditRun[] }
  | { readonly kind: 'editLimit' }
  | { readonly kind: 'deadline' }
  | { readonly kind: 'workBudget' };

/**
 * Frontier of one edit step: the furthest x on diagonals lo, lo + 2, …, hi at
 * x[1], x[2], …; −1 marks an unreachable diagonal, and the −1 padding at both
 * ends spares the hot loop its bounds checks.
 */
interface Frontier {
  readonly lo: number;
  readonly size: number;
  readonly x: Int32Array;
}

// Entries of kept frontiers before older ones are thinned to checkpoints (64 MB).
const DEFAULT_TRACE_BUDGET = 1 << 24;

/** The part after the common prefix, which is left to the caller. */
interface Grid {
  readonly a: Int32Array;
  readonly b: Int32Array;
  readonly offset: number;
  readonly n: number;
  readonly m: number;
  /** An upper bound of the edit length (see `editLengthBound`). */
  readonly bound: number;
}

function frontierAt(f: Frontier, k: number): number {
  const i = (k - f.lo) >> 1;
  return k >= f.lo && i < f.size ? (f.x[i + 1] as number) : -1;
}

/** Which neighbour step d on diagonal k comes from: 1 insertion, −1 deletion, 0 none. */
function chooseMove(prev: Frontier, k: number, g: Grid): number {
  const ins = frontierAt(prev, k + 1);
  const del = frontierAt(prev, k - 1);
  const canInsert = ins >= 0 && ins - (k + 1) < g.m;
  const canDelete = del >= 0 && del < g.n;
  if (canInsert && (!canDelete || ins > del)) return 1;
  return canDelete ? -1 : 0;
}

function stepFrontier(prev: Frontier | null, d: number, g: Grid, counter: { n: number }): Frontier {
  // Diagonals that can still reach the end within the bound: the k − 1 and
  // k + 1 a diagonal depends on lie in the previous step's cone, so the
  // cone's values equal those of the unrestricted search.
  const slack = g.bound - d;
  const lo = Math.max(-d, d - 2 * g.m, g.n - g.m - slack);
  const hi = Math.min(d, 2 * g.n - d, g.n - g.m + slack);
  const size = hi >= lo ? ((hi - lo) >> 1) + 1 : 0;
  const out = new Int32Array(size + 2);
  out[0] = -1;
  out[size + 1] = -1;
  const { a, b, n, m } = g;
  let comparisons = 0;
  if (prev === null) {
    // d = 0: only the diagonal through the origin.
    let x = 0;
    while (x < n && x < m) {
      comparisons++;
      if (a[x] !== b[x]) break;
      x++;
    }
    out[1] = x;
    counter.n = comparisons;
    return { lo, size, x: out };
  }
  const prevX = prev.x;
  // Diagonal k + 1 of the previous step sits at padded index ins + 1, k − 1 at
  // ins; the band moves by at most one diagonal per step, so both stay inside
  // the padding.
  let ins = (lo + 1 - prev.lo) >> 1;
  for (let i = 1, k = lo; i <= size; i++, k += 2, ins++) {
    const fromInsert = prevX[ins + 1] as number;
    const fromDelete = prevX[ins] as number;
    // Both moves reach the same x on a tie, so the forward pass only needs the
    // furthest one; which neighbour won matters to the backtrack alone.
    const viaInsert = fromInsert >= 0 && fromInsert - k - 1 < m ? fromInsert : -1;
    const viaDelete = fromDelete >= 0 && fromDelete < n ? fromDelete + 1 : -1;
    let x = viaInsert > viaDelete ? viaInsert : viaDelete;
    if (x < 0) {
      out[i] = -1;
      continue;
    }
    let y = x - k;
    while (x < n && y < m) {
      comparisons++;
      if (a[x] !== b[y]) break;
      x++;
      y++;
    }
    out[i] = x;
  }
  counter.n = comparisons;
  return { lo, size, x: out };
}

function reachedEnd(f: Frontier, g: Grid): boolean {
  return frontierAt(f, g.n - g.m) === g.n;
}

/** Aligns `a` and `b` (interned values); runs are in order and alternate kinds. */
export function myersDiff(
  a: ArrayLike<number>,
  b: ArrayLike<number>,
  options: MyersOptions = {},
): MyersOutcome {
  let prefix = 0;
  const common = Math.min(a.length, b.length);
  while (prefix < common && a[prefix] === b[prefix]) prefix++;
  const left = asInt32(a).subarray(prefix);
  const right = asInt32(b).subarray(prefix);
  const g: Grid = {
    a: left,
    b: right,
    offset: prefix,
    n: left.length,
    m: right.length,
    bound: editLengthBound(left, right),
  };
  const builder = new RunBuilder();
  // Backtracking emits runs from the end; the builder collects them reversed.
  if (g.n === 0 || g.m === 0 || !sharesAnyValue(g)) {
    // No snake can occur: the search takes every deletion first (ties go to
    // the deletion neighbour), then every insertion.
    const editLength = g.n + g.m;
    if (options.maxEditLength !== undefined && editLength > options.maxEditLength) {
      return { kind: 'editLimit' };
    }
    options.onComparisons?.(0);
    builder.push('insert', prefix + g.n, prefix, g.m);
    builder.push('delete', prefix, prefix, g.n);
    builder.push('equal', 0, 0, prefix);
    return { kind: 'done', editLength, runs: builder.finish() };
  }
  const search = forwardSearch(g, options);
  if (search.kind !== 'done') return search;
  backtrack(g, search.frontiers, search.editLength, search.interval, builder);
  builder.push('equal', 0, 0, prefix);
  return { kind: 'done', editLength: search.editLength, runs: builder.finish() };
}

// How far ahead the bound's greedy matcher looks for the next equal element.
const BOUND_WINDOW = 64;

/**
 * An upper bound of the edit length: n + m − 2c for a common subsequence of
 * length c found greedily (equal elements are taken, else the nearest
 * re-synchronisation within a short window, else both are skipped). Any
 * common subsequence gives a valid bound; a close one prunes more.
 */
export function editLengthBound(a: Int32Array, b: Int32Array): number {
  const n = a.length;
  const m = b.length;
  let i = 0;
  let j = 0;
  let common = 0;
  while (i < n && j < m) {
    if (a[i] === b[j]) {
      i++;
      j++;
      common++;
      continue;
    }
    let skipped = false;
    for (let w = 1; w <= BOUND_WINDOW; w++) {
      if (i + w < n && a[i + w] === b[j]) {
        i += w;
        skipped = true;
        break;
      }
      if (j + w < m && a[i] === b[j + w]) {
        j += w;
        skipped = true;
        break;
      }
    }
    if (!skipped) {
      i++;
      j++;
    }
  }
  return n + m - 2 * common;
}

function asInt32(values: ArrayLike<number>): Int32Array {
  return values instanceof Int32Array ? values : Int32Array.from(values);
}

function sharesAnyValue(g: Grid): boolean {
  let max = 0;
  for (let i = 0; i < g.n; i++) max = Math.max(max, g.a[i] as number);
  // Interned values are small non-negative integers; anything else takes a Set.
  if (max < 1 << 24 && Number.isInteger(max)) {
    const seen = new Uint8Array(max + 1);
    for (let i = 0; i < g.n; i++) {
      const v = g.a[i] as number;
      if (v < 0 || !Number.isInteger(v)) return sharesAnyValueSlow(g);
      seen[v] = 1;
    }
    for (let j = 0; j < g.m; j++) if (seen[g.b[j] as number] === 1) return true;
    return false;
  }
  return sharesAnyValueSlow(g);
}

function sharesAnyValueSlow(g: Grid): boolean {
  const seen = new Set<number>();
  for (let i = 0; i < g.n; i++) seen.add(g.a[i] as number);
  for (let j = 0; j < g.m; j++) if (seen.has(g.b[j] as number)) return true;
  return false;
}

type Search =
  | {
      readonly kind: 'done';
      readonly editLength: number;
      readonly frontiers: (Frontier | undefined)[];
      readonly interval: number;
    }
  | { readonly kind: 'editLimit' }
  | { readonly kind: 'deadline' }
  | { readonly kind: 'workBudget' };

function forwardSearch(g: Grid, options: MyersOptions): Search {
  const now = options.now ?? Date.now;
  const frontiers: (Frontier | undefined)[] = [];
  const counter = { n: 0 };
  const budget = options.traceBudget ?? DEFAULT_TRACE_BUDGET;
  let interval = 1;
  let kept = 0;
  let prev: Frontier | null = null;
  let work = 0;
  for (let d = 0; ; d++) {
    if (options.maxEditLength !== undefined && d > options.maxEditLength) {
      return { kind: 'editLimit' };
    }
    if (options.deadline !== undefined && now() > options.deadline) return { kind: 'deadline' };
    const current = stepFrontier(prev, d, g, counter);
    options.onComparisons?.(counter.n);
    work += current.size + counter.n;
    if (options.workBudget !== undefined && work > options.workBudget) {
      return { kind: 'workBudget' };
    }
    if (d % interval === 0) {
      frontiers[d] = current;
      kept += current.x.length;
      if (kept > budget) {
        interval *= 2;
        kept = 0;
        for (let i = 0; i <= d; i++) {
          const f = frontiers[i];
          if (f === undefined) continue;
          if (i % interval === 0) kept += f.x.length;
          else frontiers[i] = undefined;
        }
      }
    }
    if (reachedEnd(current, g)) {
      frontiers[d] = current;
      return { kind: 'done', editLength: d, frontiers, interval };
    }
    prev = current;
  }
}

/** Recomputes the frontiers after the nearest kept one up to `d`. */
function restore(g: Grid, frontiers: (Frontier | undefined)[], d: number): Frontier {
  let start = d;
  while (frontiers[start] === undefined) start--;
  let prev = frontiers[start] as Frontier;
  const counter = { n: 0 };
  for (let i = start + 1; i <= d; i++) {
    prev = stepFrontier(prev, i, g, counter);
    frontiers[i] = prev;
  }
  return prev;
}

function backtrack(
  g: Grid,
  frontiers: (Frontier | undefined)[],
  editLength: number,
  interval: number,
  out: RunBuilder,
): void {
  let x = g.n;
  let y = g.m;
  for (let d = editLength; d > 0; d--) {
    const prev = frontiers[d - 1] ?? restore(g, frontiers, d - 1);
    // Frontiers between checkpoints are needed once; drop them as we pass.
    if (d % interval !== 0) frontiers[d] = undefined;
    const k = x - y;
    const move = chooseMove(prev, k, g);
    const fromK = move === 1 ? k + 1 : k - 1;
    const px = frontierAt(prev, fromK);
    const snakeStart = move === 1 ? px : px + 1;
    out.push('equal', g.offset + snakeStart, g.offset + snakeStart - k, x - snakeStart);
    if (move === 1) out.push('insert', g.offset + px, g.offset + px - fromK, 1);
    else out.push('delete', g.offset + px, g.offset + px - fromK, 1);
    x = px;
    y = px - fromK;
  }
  out.push('equal', g.offset, g.offset, x);
}

/** Collects steps given back to front and merges adjacent steps of one kind. */
class RunBuilder {
  private readonly reversed: EditRun[] = [];

  push(op: EditOp, leftStart: number, rightStart: number, length: number): void {
    if (length <= 0) return;
    const last = this.reversed[this.reversed.length - 1];
    if (last !== undefined && last.op === op) {
      this.reversed[this.reversed.length - 1] = {
        op,
        leftStart,
        rightStart,
        length: last.length + length,
      };
      return;
    }
    this.reversed.push({ op, leftStart, rightStart, length });
  }

  finish(): EditRun[] {
    return this.reversed.reverse();
  }
}
