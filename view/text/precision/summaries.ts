import { graphemeSegments } from 'unicode-segmenter/grapheme';

// Summaries are bounded to 16384 code units; a longer one is cut at the last
// grapheme boundary at or before 16383 and marked with an ellipsis.

export const MAX_SUMMARY = 16384;

export function boundSummary(text: string): string {
  if (text.length <= MAX_SUMMARY) return text;
  let cut = 0;
  // Boundaries up to the cut depend only on the text before them and the
  // character right after, so the head is enough to find them.
  for (const { segment, index } of graphemeSegments(text.slice(0, MAX_SUMMARY))) {
    if (index + segment.length > MAX_SUMMARY - 1) break;
    cut = index + segment.length;
  }
  return `${text.slice(0, cut)}…`;
}

/** The summary of a change from the texts it covers. */
export function changeSummary(before: string | null, after: string | null): string {
  if (before !== null && after !== null) return boundSummary(`${before} → ${after}`);
  return boundSummary(before ?? after ?? '');
}
