import { internPair } from '../core/intern';
import { myersDiff, type EditRun } from '../core/myers';
import { TextMatcherResourceLimitError } from './precisionErrors';
import { lengthPenalty, SimilarityScorer, type Signature } from './smartSimilarity';
import type { SmartLine } from './smartLines';

// The line operations of the smart strategy. Equal lines at both ends and,
// for large inputs, the equal runs of a Myers line alignment anchor the
// comparison; every stretch in between is resolved by pairing similar lines
// with a small dynamic programme over line signatures.

export const MAX_LINE_EDIT_LENGTH = 4096;
const MAX_LINE_COMPARISONS = 2000000;
const WHOLE_MIDDLE_CELLS = 250000;
const MAX_RUN_CELLS = 2000000;
const MAX_TOTAL_CELLS = 8000000;
const MAX_OPERATIONS = 50000;
// Costs are in thousandths of a line; a pair must be at least half similar.
const SKIP_COST = 500;
const MIN_PAIR_SIMILARITY = 500;

export type Pairing = 'exactContent' | 'singleLine' | 'similarity' | 'unmatched';

export interface Operation {
  kind: 'paired' | 'removed' | 'added';
  leftStart: number;
  leftEnd: number;
  rightStart: number;
  rightEnd: number;
  readonly pairing: Pairing;
  readonly similarityMilli: number | null;
}

export class RunState {
  readonly scorer = new SimilarityScorer();
  readonly operations: Operation[] = [];
  private cells = 0;
  private readonly signatures = new Map<SmartLine, Signature>();

  constructor(
    readonly left: readonly SmartLine[],
    readonly right: readonly SmartLine[],
  ) {}

  signature(line: SmartLine): Signature {
    let signature = this.signatures.get(line);
    if (signature === undefined) {
      signature = this.scorer.signature(line.content);
      this.signatures.set(line, signature);
    }
    return signature;
  }

  similarity(a: SmartLine, b: SmartLine): number {
    return this.scorer.similarity(this.signature(a), this.signature(b));
  }

  takeCells(cells: number): void {
    if (cells > MAX_RUN_CELLS) {
      throw new TextMatcherResourceLimitError('smartLineAlignmentCells', cells, MAX_RUN_CELLS);
    }
    this.cells += cells;
    if (this.cells > MAX_TOTAL_CELLS) {
      throw new TextMatcherResourceLimitError(
        'smartLineAlignmentTotalCells',
        this.cells,
        MAX_TOTAL_CELLS,
      );
    }
  }

  push(operation: Operation): void {
    const last = this.operations[this.operations.length - 1];
    // Adjacent one-sided operations of one kind are one operation.
    if (
      last !== undefined &&
      last.kind === operation.kind &&
      operation.kind !== 'paired' &&
      last.leftEnd === operation.leftStart &&
      last.rightEnd === operation.rightStart
    ) {
      last.leftEnd = operation.leftEnd;
      last.rightEnd = operation.rightEnd;
      return;
    }
    if (this.operations.length >= MAX_OPERATIONS) {
      throw new TextMatcherResourceLimitError(
        'smartLineOperations',
        this.operations.length + 1,
        MAX_OPERATIONS,
      );
    }
    this.operations.push(operation);
  }

  /** Lines left[i] and right[j] with equal content: only a differing break is a change. */
  anchor(i: number, j: number): void {
    const a = this.left[i] as SmartLine;
    const b = this.right[j] as SmartLine;
    if (a.lineBreak === b.lineBreak) return;
    this.pushPaired(a, b, 'exactContent', 1000);
  }

  pushPaired(a: SmartLine, b: SmartLine, pairing: Pairing, similarityMilli: number | null): void {
    this.push({
      kind: 'paired',
      leftStart: a.start,
      leftEnd: a.end,
      rightStart: b.start,
      rightEnd: b.end,
      pairing,
      similarityMilli,
    });
  }

  /** Left lines [a0, a1) removed and right lines [b0, b1) added, in that order. */
  pushUnmatched(a0: number, a1: number, b0: number, b1: number): void {
    const leftAt = this.offsetOf(this.left, a0);
    const rightAt = this.offsetOf(this.right, b0);
    if (a1 > a0) {
      this.push({
        kind: 'removed',
        leftStart: leftAt,
        leftEnd: (this.left[a1 - 1] as SmartLine).end,
        rightStart: rightAt,
        rightEnd: rightAt,
        pairing: 'unmatched',
        similarityMilli: null,
      });
    }
    if (b1 > b0) {
      const leftEnd = a1 > a0 ? (this.left[a1 - 1] as SmartLine).end : leftAt;
      this.push({
        kind: 'added',
        leftStart: leftEnd,
        leftEnd,
        rightStart: rightAt,
        rightEnd: (this.right[b1 - 1] as SmartLine).end,
        pairing: 'unmatched',
        similarityMilli: null,
      });
    }
  }

  private offsetOf(lines: readonly SmartLine[], index: number): number {
    if (index < lines.length) return (lines[index] as SmartLine).start;
    return lines.length === 0 ? 0 : (lines[lines.length - 1] as SmartLine).end;
  }
}

/** Pairs similar lines of left [a0, a1) and right [b0, b1). */
function resolveRun(state: RunState, a0: number, a1: number, b0: number, b1: number): void {
  const n = a1 - a0;
  const m = b1 - b0;
  if (n === 0 || m === 0) {
    state.pushUnmatched(a0, a1, b0, b1);
    return;
  }
  const left = state.left;
  const right = state.right;
  if (n === 1 && m === 1) {
    const a = left[a0] as SmartLine;
    const b = right[b0] as SmartLine;
    state.pushPaired(a, b, 'singleLine', state.similarity(a, b));
    return;
  }
  state.takeCells((n + 1) * (m + 1));
  const width = m + 1;
  const cost = new Float64Array((n + 1) * width);
  // 0 pair, 1 skip left (removal), 2 skip right (addition)
  const choice = new Uint8Array((n + 1) * width);
  const similarities = new Int32Array((n + 1) * width);
  for (let i = 0; i <= n; i++) {
    for (let j = 0; j <= m; j++) {
      const at = i * width + j;
      if (i === 0 && j === 0) continue;
      const skipLeft = i > 0 ? (cost[at - width] as number) + SKIP_COST : Infinity;
      const skipRight = j > 0 ? (cost[at - 1] as number) + SKIP_COST : Infinity;
      let best = skipRight <= skipLeft ? skipRight : skipLeft;
      let how = skipRight <= skipLeft ? 2 : 1;
      if (i > 0 && j > 0) {
        const a = left[a0 + i - 1] as SmartLine;
        const b = right[b0 + j - 1] as SmartLine;
        const similarity = state.similarity(a, b);
        similarities[at] = similarity;
        if (similarity >= MIN_PAIR_SIMILARITY) {
          const pair =
            (cost[at - width - 1] as number) +
            (1000 - similarity) +
            lengthPenalty(a.content, b.content);
          if (pair < skipLeft && pair < skipRight) {
            best = pair;
            how = 0;
          }
        }
      }
      cost[at] = best;
      choice[at] = how;
    }
  }
  const pairs: [number, number, number][] = [];
  for (let i = n, j = m; i > 0 || j > 0;) {
    const at = i * width + j;
    const how = choice[at] as number;
    if (how === 0) {
      pairs.push([i - 1, j - 1, similarities[at] as number]);
      i--;
      j--;
    } else if (how === 1) {
      i--;
    } else {
      j--;
    }
  }
  pairs.reverse();
  let i = 0;
  let j = 0;
  for (const [pi, pj, similarity] of pairs) {
    state.pushUnmatched(a0 + i, a0 + pi, b0 + j, b0 + pj);
    const a = left[a0 + pi] as SmartLine;
    const b = right[b0 + pj] as SmartLine;
    if (a.content !== b.content || a.lineBreak !== b.lineBreak) {
      state.pushPaired(a, b, 'similarity', similarity);
    }
    i = pi + 1;
    j = pj + 1;
  }
  state.pushUnmatched(a0 + i, a1, b0 + j, b1);
}

export function alignMiddle(state: RunState, p: number, leftEnd: number, rightEnd: number): void {
  const n = leftEnd - p;
  const m = rightEnd - p;
  if ((n + 1) * (m + 1) <= WHOLE_MIDDLE_CELLS) {
    resolveRun(state, p, leftEnd, p, rightEnd);
    return;
  }
  const ids = internPair(
    state.left.slice(p, leftEnd).map((line) => line.content),
    state.right.slice(p, rightEnd).map((line) => line.content),
  );
  let comparisons = 0;
  const outcome = myersDiff(ids.left, ids.right, {
    maxEditLength: MAX_LINE_EDIT_LENGTH,
    onComparisons: (count) => {
      comparisons += count;
      if (comparisons > MAX_LINE_COMPARISONS) {
        throw new TextMatcherResourceLimitError(
          'smartLineComparisons',
          comparisons,
          MAX_LINE_COMPARISONS,
        );
      }
    },
  });
  if (outcome.kind !== 'done') {
    throw new TextMatcherResourceLimitError(
      'smartLineEditDistance',
      Math.max(MAX_LINE_EDIT_LENGTH + 1, Math.abs(n - m)),
      MAX_LINE_EDIT_LENGTH,
    );
  }
  let pendingLeft = -1;
  let pendingRight = -1;
  let a = p;
  let b = p;
  const flush = () => {
    if (pendingLeft >= 0) resolveRun(state, pendingLeft, a, pendingRight, b);
    pendingLeft = -1;
  };
  for (const run of outcome.runs as readonly EditRun[]) {
    if (run.op === 'equal') {
      flush();
      for (let k = 0; k < run.length; k++) state.anchor(a + k, b + k);
      a += run.length;
      b += run.length;
      continue;
    }
    if (pendingLeft < 0) {
      pendingLeft = a;
      pendingRight = b;
    }
    if (run.op === 'delete') a += run.length;
    else b += run.length;
  }
  flush();
}
