import type { JsonObject } from '../../contract';
import type { TextProjection } from '../projection/projectText';
import type { TextChangeDraft, TextChangeKind, TextRange } from './strategyTypes';
import { boundSummary } from './summaries';

// Changes found on the projected texts, brought back to the input texts.
// A range start maps through the projection's start map and an end through
// its end map; ranges of one side that overlap or touch merge, and a change
// that runs into the previous one on either side merges with it.

export interface MappedChange {
  readonly kind: TextChangeKind;
  readonly left: readonly TextRange[];
  readonly right: readonly TextRange[];
  readonly summary: string;
  readonly beforeSummary: string | null;
  readonly afterSummary: string | null;
  readonly confidence: number | null;
  readonly details: JsonObject;
  readonly extensions: JsonObject;
}

interface Working {
  kind: TextChangeKind;
  left: TextRange[];
  right: TextRange[];
  summary: string;
  confidence: number | null;
  details: JsonObject;
  extensions: JsonObject;
  drafts: number;
}

/** Raised when a projected range comes back empty. */
export class EmptyMappedRangeError extends Error {}

function mergeTouching(ranges: readonly TextRange[]): TextRange[] {
  const out: TextRange[] = [];
  for (const range of ranges) {
    const last = out[out.length - 1];
    if (last !== undefined && range.startOffset <= last.endOffset) {
      out[out.length - 1] = {
        kind: 'textRange',
        startOffset: last.startOffset,
        endOffset: Math.max(last.endOffset, range.endOffset),
      };
    } else {
      out.push(range);
    }
  }
  return out;
}

function mapRanges(ranges: readonly TextRange[], projection: TextProjection): TextRange[] {
  return mergeTouching(
    ranges.map((range) => {
      const start = projection.mapStart(range.startOffset);
      const end = projection.mapEnd(range.endOffset);
      if (end <= start) throw new EmptyMappedRangeError('a change maps to an empty input range');
      return { kind: 'textRange', startOffset: start, endOffset: end };
    }),
  );
}

function kindOf(left: readonly TextRange[], right: readonly TextRange[]): TextChangeKind {
  if (left.length > 0 && right.length > 0) return 'modified';
  return left.length > 0 ? 'removed' : 'added';
}

function runsInto(previous: readonly TextRange[], next: readonly TextRange[]): boolean {
  const last = previous[previous.length - 1];
  const first = next[0];
  return last !== undefined && first !== undefined && first.startOffset < last.endOffset;
}

const GENERIC_SUMMARY: Record<TextChangeKind, string> = {
  modified: 'Text modified',
  removed: 'Text removed',
  added: 'Text added',
};

function spanText(text: string, ranges: readonly TextRange[]): string | null {
  const first = ranges[0];
  const last = ranges[ranges.length - 1];
  if (first === undefined || last === undefined) return null;
  return boundSummary(text.slice(first.startOffset, last.endOffset));
}

export function mapChanges(
  drafts: readonly TextChangeDraft[],
  left: TextProjection,
  right: TextProjection,
  leftText: string,
  rightText: string,
): MappedChange[] {
  const merged: Working[] = [];
  for (const draft of drafts) {
    const next: Working = {
      kind: draft.kind,
      left: mapRanges(draft.locations.left, left),
      right: mapRanges(draft.locations.right, right),
      summary: draft.summary,
      confidence: draft.confidence,
      details: draft.details,
      extensions: draft.extensions,
      drafts: 1,
    };
    const previous = merged[merged.length - 1];
    if (
      previous !== undefined &&
      (runsInto(previous.left, next.left) || runsInto(previous.right, next.right))
    ) {
      previous.left = mergeTouching([...previous.left, ...next.left]);
      previous.right = mergeTouching([...previous.right, ...next.right]);
      previous.confidence =
        previous.confidence === null || next.confidence === null
          ? null
          : Math.min(previous.confidence, next.confidence);
      previous.drafts += next.drafts;
      continue;
    }
    merged.push(next);
  }
  return merged.map((change) => {
    const kind = kindOf(change.left, change.right);
    const rewritten = change.drafts > 1 || kind !== change.kind;
    let details = change.details;
    if (change.drafts > 1) {
      const extensions = (details.extensions ?? {}) as JsonObject;
      details = {
        ...details,
        extensions: { ...extensions, projection: { mergedDrafts: change.drafts } },
      };
    }
    return {
      kind,
      left: change.left,
      right: change.right,
      summary: rewritten ? GENERIC_SUMMARY[kind] : boundSummary(change.summary),
      beforeSummary: spanText(leftText, change.left),
      afterSummary: spanText(rightText, change.right),
      confidence: change.confidence,
      details,
      extensions: change.extensions,
    };
  });
}
