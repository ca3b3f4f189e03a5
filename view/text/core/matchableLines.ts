import { myersDiff, type EditRun, type MyersOptions, type MyersOutcome } from './myers';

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

/**
 * Aligns interned sequences (small non-negative integers) minimally; see
 * `myersDiff` for the options, which apply to the reduced search.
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
  if (leftKept.length === a.length && rightKept.length === b.length)
    return myersDiff(a, b, options);
  const reducedLeft = new Int32Array(leftKept.length);
  for (let i = 0; i < leftKept.length; i++) reducedLeft[i] = a[leftKept[i] as number] as number;
  const reducedRight = new Int32Array(rightKept.length);
  for (let j = 0; j < rightKept.length; j++) reducedRight[j] = b[rightKept[j] as number] as number;
  const outcome = myersDiff(reducedLeft, reducedRight, options);
  if (outcome.kind !== 'done') return outcome;
  return restore(outcome.runs, leftKept, rightKept, a.length, b.length);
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

/** The reduced script's matches in full positions, with every other line in its gap. */
function restore(
  runs: readonly EditRun[],
  leftKept: Int32Array,
  rightKept: Int32Array,
  n: number,
  m: number,
): MyersOutcome {
  const out: EditRun[] = [];
  // Next unplaced line of each side, and the equal run being grown.
  let x = 0;
  let y = 0;
  let equalLeft = 0;
  let equalRight = 0;
  let equalLength = 0;
  let matched = 0;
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
  for (const run of runs) {
    if (run.op !== 'equal') continue;
    matched += run.length;
    for (let t = 0; t < run.length; t++) {
      const left = leftKept[run.leftStart + t] as number;
      const right = rightKept[run.rightStart + t] as number;
      gapTo(left, right);
      if (equalLength === 0) {
        equalLeft = left;
        equalRight = right;
      }
      equalLength++;
      x = left + 1;
      y = right + 1;
    }
  }
  gapTo(n, m);
  flushEqual();
  return { kind: 'done', editLength: n + m - 2 * matched, runs: out };
}
