// Which warnings a structured comparison shows: a side's parse failure once
// for each distinct error, and a precision warning when it differs from the
// last one shown for the tab.

import type { StructuredPair } from './normalizeStructured';

export interface SideErrors {
  readonly left: string | null;
  readonly right: string | null;
}

export interface StructuredNotice {
  readonly title: string;
  readonly description: string;
}

export const FALLBACK_TITLES = {
  left: '左ファイルのパース失敗: 生テキスト比較にフォールバック',
  right: '右ファイルのパース失敗: 生テキスト比較にフォールバック',
} as const;

export const PRECISION_TITLE = '構造化 diff の精度に注意';

const SIDE_LABELS = { left: '左ファイル', right: '右ファイル' } as const;

export interface NoticeDecision {
  readonly notices: readonly StructuredNotice[];
  /** The errors to keep with the tab; the same object when nothing changed. */
  readonly errors: SideErrors;
  readonly precision: string | null;
}

export function decideStructuredNotices(
  pair: StructuredPair,
  reported: SideErrors,
  lastPrecision: string | null,
): NoticeDecision {
  const notices: StructuredNotice[] = [];
  const errors = { left: pair.left.error, right: pair.right.error };
  for (const side of ['left', 'right'] as const) {
    const error = errors[side];
    if (error !== null && error !== reported[side]) {
      notices.push({ title: FALLBACK_TITLES[side], description: error });
    }
  }
  // Both sides' warnings, each under its side, so neither hides the other.
  const sides = (['left', 'right'] as const).flatMap((side) => {
    const warning = pair[side].precisionWarning;
    return warning === null ? [] : [`${SIDE_LABELS[side]}: ${warning.replace(/\n/g, ` / `)}`];
  });
  const precision = sides.length === 0 ? null : sides.join('\n');
  if (precision !== null && precision !== lastPrecision) {
    notices.push({ title: PRECISION_TITLE, description: precision });
  }
  const same = errors.left === reported.left && errors.right === reported.right;
  return {
    notices,
    errors: same ? reported : errors,
    precision: precision ?? lastPrecision,
  };
}
