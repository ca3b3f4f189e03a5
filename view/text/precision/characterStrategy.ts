import { graphemeClusters, type GraphemeCluster, type LexicalToken } from './lexicalTokens';
import { CHARACTER_COMPONENT_VERSION } from './matcherDetails';
import { CellBudget, levenshteinSteps } from './levenshtein';
import { textRange, type TextChangeDraft, type TextPrecisionStrategy } from './strategyTypes';
import { WordBudget } from './wordBudget';
import { alignWords } from './wordSpans';
import { draftOf } from './wordStrategy';

// Character precision: coarse word spans, then each span's grapheme clusters
// aligned by Levenshtein distance; every run of unequal steps is a change.

interface SideSlice {
  readonly start: number;
  readonly end: number;
}

function sliceOf(tokens: readonly LexicalToken[], start: number, end: number): SideSlice | null {
  if (start === end) return null;
  return {
    start: (tokens[start] as LexicalToken).startOffset,
    end: (tokens[end - 1] as LexicalToken).endOffset,
  };
}

function boundaries(clusters: readonly GraphemeCluster[]): Set<number> {
  const set = new Set<number>();
  for (const cluster of clusters) set.add(cluster.start);
  if (clusters.length > 0) set.add((clusters[clusters.length - 1] as GraphemeCluster).end);
  return set;
}

function compareSpan(
  leftText: string,
  rightText: string,
  left: SideSlice,
  right: SideSlice,
  radius: number | null,
  cells: CellBudget,
  budget: WordBudget,
): TextChangeDraft[] {
  const a = graphemeClusters(leftText.slice(left.start, left.end));
  const b = graphemeClusters(rightText.slice(right.start, right.end));
  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix]?.text === b[prefix]?.text) prefix++;
  // The longest common suffix whose start is a cluster boundary on both sides.
  const aText = leftText.slice(left.start, left.end);
  const bText = rightText.slice(right.start, right.end);
  const aHead = prefix < a.length ? (a[prefix] as GraphemeCluster).start : aText.length;
  const bHead = prefix < b.length ? (b[prefix] as GraphemeCluster).start : bText.length;
  let suffix = 0;
  while (
    suffix < aText.length - aHead &&
    suffix < bText.length - bHead &&
    aText.charCodeAt(aText.length - 1 - suffix) === bText.charCodeAt(bText.length - 1 - suffix)
  ) {
    suffix++;
  }
  const aBounds = boundaries(a);
  const bBounds = boundaries(b);
  while (
    suffix > 0 &&
    !(aBounds.has(aText.length - suffix) && bBounds.has(bText.length - suffix))
  ) {
    suffix--;
  }
  const aRest = a.filter((c) => c.start >= aHead && c.end <= aText.length - suffix);
  const bRest = b.filter((c) => c.start >= bHead && c.end <= bText.length - suffix);
  if (aRest.length === 0 && bRest.length === 0) return [];
  const range = (clusters: readonly GraphemeCluster[], from: number, to: number, base: number) =>
    from === to
      ? []
      : [
          textRange(
            base + (clusters[from] as GraphemeCluster).start,
            base + (clusters[to - 1] as GraphemeCluster).end,
          ),
        ];
  if (aRest.length === 0 || bRest.length === 0) {
    budget.change();
    return [
      draftOf(
        leftText,
        rightText,
        range(aRest, 0, aRest.length, left.start),
        range(bRest, 0, bRest.length, right.start),
        'character',
      ),
    ];
  }
  const steps = levenshteinSteps(
    aRest.map((c) => c.text),
    bRest.map((c) => c.text),
    radius,
    cells,
  );
  const drafts: TextChangeDraft[] = [];
  let i = 0;
  let j = 0;
  let openI = -1;
  let openJ = -1;
  const close = () => {
    if (openI < 0) return;
    budget.change();
    drafts.push(
      draftOf(
        leftText,
        rightText,
        range(aRest, openI, i, left.start),
        range(bRest, openJ, j, right.start),
        'character',
      ),
    );
    openI = -1;
  };
  for (const step of steps) {
    if (step === 'equal') {
      close();
      i++;
      j++;
      continue;
    }
    if (openI < 0) {
      openI = i;
      openJ = j;
    }
    if (step !== 'insert') i++;
    if (step !== 'delete') j++;
  }
  close();
  return drafts;
}

export function compareCharacters(left: string, right: string): TextChangeDraft[] {
  if (left === right) return [];
  const budget = new WordBudget();
  const cells = new CellBudget();
  const alignment = alignWords(left, right, budget, 'character');
  const drafts: TextChangeDraft[] = [];
  for (const span of alignment.spans) {
    const l = sliceOf(alignment.left, span.leftStart, span.leftEnd);
    const r = sliceOf(alignment.right, span.rightStart, span.rightEnd);
    if (l !== null && r !== null) {
      drafts.push(...compareSpan(left, right, l, r, span.radius, cells, budget));
      continue;
    }
    budget.change();
    drafts.push(
      draftOf(
        left,
        right,
        l === null ? [] : [textRange(l.start, l.end)],
        r === null ? [] : [textRange(r.start, r.end)],
        'character',
      ),
    );
  }
  return drafts;
}

export const characterStrategy: TextPrecisionStrategy = {
  id: 'character',
  componentVersion: CHARACTER_COMPONENT_VERSION,
  compare: compareCharacters,
};
