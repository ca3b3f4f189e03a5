// What the search bar of a paged source says, and where a query's
// occurrences are in a drawn line.

import type { SourceSearchState } from './rowSource';

export const SEARCHING_TEXT = '検索中…';
export const NO_MATCH_TEXT = '一致なし';

/** The search bar's counter. */
export function searchCounterText(state: SourceSearchState, lineNo: number | null): string {
  switch (state.kind) {
    case 'idle':
      return '';
    case 'searching':
      return `${SEARCHING_TEXT} ${state.progress}%`;
    case 'found': {
      const where = lineNo === null ? `${state.position + 1} 行目` : `${lineNo} 行目`;
      const side = state.side === 'left' ? '左' : '右';
      return `${side} ${where}${state.wrapped ? '（折り返し）' : ''}`;
    }
    case 'notFound':
      return NO_MATCH_TEXT;
    case 'cancelled':
      return '検索を中止しました';
    case 'failed':
      return state.message;
  }
}

/** Non-overlapping occurrences of `query` in `text`, with ASCII letters folded as the engine does. */
export function occurrences(
  text: string,
  query: string,
  caseSensitive: boolean,
): { start: number; end: number }[] {
  if (query === '') return [];
  const fold = (s: string) => (caseSensitive ? s : s.replace(/[A-Z]/g, (c) => c.toLowerCase()));
  const haystack = fold(text);
  const needle = fold(query);
  const out: { start: number; end: number }[] = [];
  for (
    let at = haystack.indexOf(needle);
    at !== -1;
    at = haystack.indexOf(needle, at + needle.length)
  ) {
    out.push({ start: at, end: at + needle.length });
  }
  return out;
}
