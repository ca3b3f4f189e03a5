import {
  editLengthBound,
  myersDiff,
  type EditRun,
  type MyersOptions,
  type MyersOutcome,
} from './myers';
import { bitLcs, bitLcsFits, bitLcsWork } from './bitLcs';
import { matchingPairs, sparseLcs } from './sparseLcs';

// A line that occurs on one side only can never be matched, so it cannot be
// part of any common subsequence: taking such lines out before the search
// leaves the longest common subsequence as it is, and the search then pays
// only for the lines that can match. When half of a large text changed and
// every changed line is new, this turns a search over tens of thousands of
// edits into one over none.
//
// The lines set aside come back as deletions and insertions in the gap
// between the matches around them; within a gap every deletion comes before
// every insertion, so a removed run is directly followed by its added run.
// When no line is set aside, the search's own script is returned untouched.
//
// What remains goes one of three ways, each exact: Myers' search (cost: the
// length times the edit distance, quick for nearly equal texts), the pairs
// of equal lines (cost: their number, for distinct lines moved far), or the
// bit-parallel table (cost: the product of the lengths over 32, for many
// lines drawn from a few distinct ones, far apart). Where several scripts
// are equally short, the last two may pick another one than the search
// would: bounded time comes first there.

// Below this edit-length bound Myers' search is quick whatever the input.
const SPARSE_MIN_BOUND = 1024;
// Work Myers' search may always spend before the table is considered, so
// that small inputs keep the search's own script.
const MIN_SEARCH_WORK = 1_000_000;
// Pairs of equal lines per line beyond which the pairs themselves cost too
// much memory (each may leave a node behind).
const SPARSE_MAX_PAIRS_PER_LINE = 8;

/**
 * Aligns interned sequences (small non-negative integers) minimally; see
 * `myersDiff` for the options. `workBudget` bounds the whole alignment:
 * search steps, pairs of equal lines or table word steps, whichever run.
 */
export function alignMatchable(
  a: Int32Array,
  b: Int32Array,
  options: MyersOptions = {},
): MyersOutcome {
  let max = -1;
  for (let i = 0; i < a.length; i++) if ((a[i] as number) > max) max = a[i] as number;
  for (let j = 0; j < b.length; j++) if ((b[j] as number) > max) max = b[j] as number;
  const inLeft = new Uint8Array(max + 1);
  const inRight = new Uint8Array(max + 1);
  for (let i = 0; i < a.length; i++) inLeft[a[i] as number] = 1;
  for (let j = 0; j < b.length; j++) inRight[b[j] as number] = 1;
  const leftKept = keptIndexes(a, inRight);
  const rightKept = keptIndexes(b, inLeft);
  const reduced = leftKept.length < a.length || rightKept.length < b.length;
  const left = reduced ? pick(a, leftKept) : a;
  const right = reduced ? pick(b, rightKept) : b;
  const sparse = sparseAlignment(left, right, max + 1, options);
  if (sparse !== null) {
    if (sparse.kind !== 'done') return sparse;
    const leftAt = reduced ? pick(leftKept, sparse.left) : sparse.left;
    const rightAt = reduced ? pick(rightKept, sparse.right) : sparse.right;
    return runsOfPairs(leftAt, rightAt, a.length, b.length);
  }
  const outcome = searchOrTable(left, right, max + 1, options);
  if (outcome.kind === 'pairs') {
    const leftAt = reduced ? pick(leftKept, outcome.left) : outcome.left;
    const rightAt = reduced ? pick(rightKept, outcome.right) : outcome.right;
    return runsOfPairs(leftAt, rightAt, a.length, b.length);
  }
  if (!reduced || outcome.kind !== 'done') return outcome;
  const [leftAt, rightAt] = pairsOfRuns(outcome.runs, leftKept, rightKept);
  return runsOfPairs(leftAt, rightAt, a.length, b.length);
}

/**
 * Myers' search while it stays within what the bit-parallel
 * table would cost, then the table. The search's cost follows the edit
 * distance and the table's does not, so the search is kept where it is
 * quick (and its script with it) and the worst case stays a table's.
 */
function searchOrTable(
  a: Int32Array,
  b: Int32Array,
  valueCount: number,
  options: MyersOptions,
):
  MyersOutcome | { readonly kind: 'pairs'; readonly left: Int32Array; readonly right: Int32Array } {
  const tableWork = bitLcsWork(a.length, b.length);
  if (!bitLcsFits(b, valueCount)) return myersDiff(a, b, options);
  const callerBudget = options.workBudget ?? Infinity;
  const searchBudget = Math.min(callerBudget, Math.max(MIN_SEARCH_WORK, tableWork));
  const outcome = myersDiff(a, b, { ...options, workBudget: searchBudget });
  if (outcome.kind !== 'workBudget' || searchBudget + tableWork > callerBudget) return outcome;
  const lcs = bitLcs(a, b, valueCount);
  const editLength = a.length + b.length - 2 * lcs.left.length;
  if (options.maxEditLength !== undefined && editLength > options.maxEditLength) {
    return { kind: 'editLimit' };
  }
  return { kind: 'pairs', left: lcs.left, right: lcs.right };
}

type Sparse =
  | { readonly kind: 'done'; readonly left: Int32Array; readonly right: Int32Array }
  | { readonly kind: 'editLimit' }
  | { readonly kind: 'workBudget' };

/** The pairs of a longest common subsequence when that is the cheaper way, else null. */
function sparseAlignment(
  a: Int32Array,
  b: Int32Array,
  valueCount: number,
  options: MyersOptions,
): Sparse | null {
  const bound = editLengthBound(a, b);
  if (bound <= SPARSE_MIN_BOUND) return null;
  const pairs = matchingPairs(a, b, valueCount);
  if (pairs > SPARSE_MAX_PAIRS_PER_LINE * (a.length + b.length)) return null;
  const work = pairs + a.length + b.length;
  // The search visits at least about bound² / 4 diagonals before it ends.
  if (work * Math.log2(b.length + 2) >= (bound * bound) / 4) return null;
  if (options.workBudget !== undefined && work > options.workBudget) return { kind: 'workBudget' };
  const lcs = sparseLcs(a, b, valueCount);
  const editLength = a.length + b.length - 2 * lcs.left.length;
  if (options.maxEditLength !== undefined && editLength > options.maxEditLength) {
    return { kind: 'editLimit' };
  }
  options.onComparisons?.(pairs);
  return { kind: 'done', left: lcs.left, right: lcs.right };
}

function pick(values: Int32Array, indexes: Int32Array): Int32Array {
  const out = new Int32Array(indexes.length);
  for (let i = 0; i < indexes.length; i++) out[i] = values[indexes[i] as number] as number;
  return out;
}

/** Indexes of the elements whose value occurs on the other side. */
function keptIndexes(values: Int32Array, other: Uint8Array): Int32Array {
  let count = 0;
  for (let i = 0; i < values.length; i++) if (other[values[i] as number] === 1) count++;
  const kept = new Int32Array(count);
  let k = 0;
  for (let i = 0; i < values.length; i++) if (other[values[i] as number] === 1) kept[k++] = i;
  return kept;
}

/** Matched positions of the reduced script's equal runs, in full positions. */
function pairsOfRuns(
  runs: readonly EditRun[],
  leftKept: Int32Array,
  rightKept: Int32Array,
): [Int32Array, Int32Array] {
  let count = 0;
  for (const run of runs) if (run.op === 'equal') count += run.length;
  const left = new Int32Array(count);
  const right = new Int32Array(count);
  let k = 0;
  for (const run of runs) {
    if (run.op !== 'equal') continue;
    for (let t = 0; t < run.length; t++, k++) {
      left[k] = leftKept[run.leftStart + t] as number;
      right[k] = rightKept[run.rightStart + t] as number;
    }
  }
  return [left, right];
}

/** The script of ordered matches, every other line in the gap between them, deletions first. */
function runsOfPairs(leftAt: Int32Array, rightAt: Int32Array, n: number, m: number): MyersOutcome {
  const out: EditRun[] = [];
  // Next unplaced line of each side, and the equal run being grown.
  let x = 0;
  let y = 0;
  let equalLeft = 0;
  let equalRight = 0;
  let equalLength = 0;
  const flushEqual = () => {
    if (equalLength > 0) {
      out.push({ op: 'equal', leftStart: equalLeft, rightStart: equalRight, length: equalLength });
    }
    equalLength = 0;
  };
  const gapTo = (left: number, right: number) => {
    if (left === x && right === y) return;
    flushEqual();
    if (left > x) out.push({ op: 'delete', leftStart: x, rightStart: y, length: left - x });
    if (right > y) out.push({ op: 'insert', leftStart: left, rightStart: y, length: right - y });
  };
  for (let t = 0; t < leftAt.length; t++) {
    const left = leftAt[t] as number;
    const right = rightAt[t] as number;
    gapTo(left, right);
    if (equalLength === 0) {
      equalLeft = left;
      equalRight = right;
    }
    equalLength++;
    x = left + 1;
    y = right + 1;
  }
  gapTo(n, m);
  flushEqual();
  return { kind: 'done', editLength: n + m - 2 * leftAt.length, runs: out };
}
