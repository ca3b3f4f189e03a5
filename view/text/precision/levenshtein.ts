import { TextMatcherResourceLimitError } from './precisionErrors';

// Levenshtein alignment of two cluster sequences (unit costs), full or within
// a band around the diagonal. The backtrack from the end prefers an equal
// step, then a substitution, then a deletion, then an insertion, so equal
// inputs always give the same script.

export const MAX_ALIGNMENT_CELLS = 2000000;
export const MAX_RUN_ALIGNMENT_CELLS = 8000000;

export type LevenshteinStep = 'equal' | 'substitute' | 'delete' | 'insert';

/** Cells used by all alignments of one run. */
export class CellBudget {
  private used = 0;

  take(cells: number): void {
    this.used += cells;
    if (this.used > MAX_RUN_ALIGNMENT_CELLS) {
      throw new TextMatcherResourceLimitError(
        'characterAlignmentTotalCells',
        this.used,
        MAX_RUN_ALIGNMENT_CELLS,
      );
    }
  }
}

const UNREACHABLE = 0x3fffffff;

/**
 * Steps from the start; `radius` bands the table when the full one would be
 * too large (cells with |i − j| beyond it stay unreachable).
 */
export function levenshteinSteps(
  a: readonly string[],
  b: readonly string[],
  radius: number | null,
  budget: CellBudget,
): LevenshteinStep[] {
  const n = a.length;
  const m = b.length;
  const full = (n + 1) * (m + 1);
  let band = Math.max(n, m);
  if (full > MAX_ALIGNMENT_CELLS) {
    if (radius === null) {
      throw new TextMatcherResourceLimitError('characterAlignmentCells', full, MAX_ALIGNMENT_CELLS);
    }
    band = Math.max(radius, Math.abs(n - m));
    const cells = bandCells(n, m, band);
    if (cells > MAX_ALIGNMENT_CELLS) {
      throw new TextMatcherResourceLimitError(
        'characterAlignmentCells',
        cells,
        MAX_ALIGNMENT_CELLS,
      );
    }
    budget.take(cells);
  } else {
    budget.take(full);
  }
  // Row i keeps the columns max(0, i − band) … min(m, i + band).
  const width = Math.min(m, 2 * band) + 1;
  const table = new Int32Array((n + 1) * width).fill(UNREACHABLE);
  const first = (i: number) => Math.max(0, i - band);
  const at = (i: number, j: number) => {
    const column = j - first(i);
    return column < 0 || column >= width || j > m
      ? UNREACHABLE
      : (table[i * width + column] as number);
  };
  for (let i = 0; i <= n; i++) {
    const from = first(i);
    const to = Math.min(m, i + band);
    for (let j = from; j <= to; j++) {
      let cost: number;
      if (i === 0) cost = j;
      else if (j === 0) cost = i;
      else {
        const diagonal = at(i - 1, j - 1) + (a[i - 1] === b[j - 1] ? 0 : 1);
        cost = Math.min(diagonal, at(i - 1, j) + 1, at(i, j - 1) + 1);
      }
      table[i * width + (j - from)] = cost;
    }
  }
  const steps: LevenshteinStep[] = [];
  let i = n;
  let j = m;
  while (i > 0 || j > 0) {
    const here = at(i, j);
    if (i > 0 && j > 0 && a[i - 1] === b[j - 1] && at(i - 1, j - 1) === here) {
      steps.push('equal');
      i--;
      j--;
    } else if (i > 0 && j > 0 && at(i - 1, j - 1) + 1 === here) {
      steps.push('substitute');
      i--;
      j--;
    } else if (i > 0 && at(i - 1, j) + 1 === here) {
      steps.push('delete');
      i--;
    } else {
      steps.push('insert');
      j--;
    }
  }
  return steps.reverse();
}

function bandCells(n: number, m: number, band: number): number {
  let cells = 0;
  for (let i = 0; i <= n; i++) cells += Math.min(m, i + band) - Math.max(0, i - band) + 1;
  return cells;
}
