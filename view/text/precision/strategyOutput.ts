import { splitsSurrogatePair } from '../projection/characters';
import type { TextChangeDraft, TextRange } from './strategyTypes';

// What a strategy hands back is checked before it is trusted: bounded counts,
// ranges inside their texts and in order, never cutting a surrogate pair, and
// the matcher that a fixed precision asked for.

export const MAX_CHANGES = 100000;
export const MAX_RANGES_PER_SIDE = 10000;
export const MAX_RANGES = 200000;

const KINDS = new Set(['added', 'removed', 'modified']);

export function strategyOutputProblems(
  drafts: readonly TextChangeDraft[],
  left: string,
  right: string,
  precision: string,
): string[] {
  const problems: string[] = [];
  if (!Array.isArray(drafts)) return ['the result is not a list'];
  if (drafts.length > MAX_CHANGES) problems.push(`more than ${MAX_CHANGES} changes`);
  let total = 0;
  const ends = { left: 0, right: 0 };
  drafts.forEach((draft, index) => {
    const at = `change ${index + 1}`;
    if (!KINDS.has(draft.kind)) problems.push(`${at}: unknown kind`);
    for (const side of ['left', 'right'] as const) {
      const ranges: readonly TextRange[] = draft.locations?.[side] ?? [];
      const text = side === 'left' ? left : right;
      if (ranges.length > MAX_RANGES_PER_SIDE) problems.push(`${at}: too many ${side} ranges`);
      total += ranges.length;
      for (const range of ranges) {
        const { startOffset: start, endOffset: end } = range;
        if (!Number.isInteger(start) || !Number.isInteger(end) || start < 0 || end > text.length) {
          problems.push(`${at}: ${side} range outside its text`);
        } else if (end - start < 1) {
          problems.push(`${at}: テキスト変更範囲は1 code unit以上である必要があります`);
        } else if (splitsSurrogatePair(text, start) || splitsSurrogatePair(text, end)) {
          problems.push(`${at}: ${side} range splits a surrogate pair`);
        }
        if (start < ends[side]) problems.push(`${at}: ${side} ranges out of order or overlapping`);
        ends[side] = Math.max(ends[side], end);
      }
    }
    const leftCount = draft.locations?.left?.length ?? 0;
    const rightCount = draft.locations?.right?.length ?? 0;
    const shapeOk =
      (draft.kind === 'added' &&
        leftCount === 0 &&
        rightCount > 0 &&
        draft.beforeSummary === null) ||
      (draft.kind === 'removed' &&
        rightCount === 0 &&
        leftCount > 0 &&
        draft.afterSummary === null) ||
      (draft.kind === 'modified' &&
        leftCount > 0 &&
        rightCount > 0 &&
        draft.beforeSummary !== null &&
        draft.afterSummary !== null);
    if (!shapeOk) problems.push(`${at}: kind and locations disagree`);
    if (
      typeof draft.summary !== 'string' ||
      draft.summary.length < 1 ||
      draft.summary.length > 16384
    ) {
      problems.push(`${at}: summary length`);
    }
    if (precision !== 'smart') {
      const matcher = (draft.details as { matcher?: { strategy?: unknown } } | undefined)?.matcher;
      if (matcher?.strategy !== precision) problems.push(`${at}: reports another strategy`);
    }
  });
  if (total > MAX_RANGES) problems.push(`more than ${MAX_RANGES} ranges`);
  return problems;
}
