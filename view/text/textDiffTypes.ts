// Row model of a text comparison: what the text diff engine produces and what
// the presentation, merge, report and summary read. Plain data only, so a
// result can cross the worker boundary and be cached as it is.

import type { DiffStats } from '../contract/diffStats';

/** Kind of one row: both sides equal, one side only, or a changed pair. */
export type DiffRowType = 'equal' | 'added' | 'removed' | 'modified';

export const DIFF_ROW_TYPES: readonly DiffRowType[] = ['equal', 'added', 'removed', 'modified'];

/** Line endings found in one input text. */
export type LineEndingKind = 'none' | 'lf' | 'crlf' | 'mixed';

export const LINE_ENDING_KINDS: readonly LineEndingKind[] = ['none', 'lf', 'crlf', 'mixed'];

/** A [start, end) pair of UTF-16 offsets into a row's content. */
export type InlineRange = readonly [start: number, end: number];

/** Changed stretches of a row, per side (profile mode only). */
export interface InlineRanges {
  readonly left: readonly InlineRange[];
  readonly right: readonly InlineRange[];
}

/** One displayed row: an optional left line paired with an optional right line. */
export interface DiffRow {
  readonly type: DiffRowType;
  /** 1-based line number, or null on the side without a line. */
  readonly leftLineNo: number | null;
  readonly rightLineNo: number | null;
  /** The line without its break, or null on the side without a line. */
  readonly leftContent: string | null;
  readonly rightContent: string | null;
  /** True on the last line of a side whose text lacks a final break. */
  readonly leftNoNewlineAtEof: boolean;
  readonly rightNoNewlineAtEof: boolean;
  /** Present in profile mode. */
  readonly inlineRanges?: InlineRanges;
}

/** How a moved block arrived: unchanged, or with a few of its lines edited. */
export type MovedBlockKind = 'moved' | 'movedChanged';

export const MOVED_BLOCK_KINDS: readonly MovedBlockKind[] = ['moved', 'movedChanged'];

/**
 * Removed lines of the left side found again as added lines elsewhere on the
 * right. Line numbers are 1-based and inclusive; every line in both ranges is
 * a changed line of the rows.
 */
export interface MovedBlock {
  readonly kind: MovedBlockKind;
  readonly leftStart: number;
  readonly leftEnd: number;
  readonly rightStart: number;
  readonly rightEnd: number;
  /** Lines of the block whose compared keys are equal on both sides. */
  readonly equalLines: number;
}

/** Rows counted by type; `unchanged` counts `equal` rows, `total` is the sum. */
export type { DiffStats };

/** Identity of a profile run: lets the user confirm a result is reproducible. */
export interface ProfileEvidence {
  readonly profileId: string;
  readonly revision: number;
  /** Lower-case SHA-256 hex of the deterministic manifest. */
  readonly resultHash: string;
  /** Lower-case SHA-256 hex of the canonical JSON of the settings. */
  readonly settingsHash: string;
  readonly changeCount: number;
}

export interface TextDiffResult {
  readonly lines: readonly DiffRow[];
  readonly stats: DiffStats;
  readonly leftEol: LineEndingKind;
  readonly rightEol: LineEndingKind;
  /** The side is not empty and does not end with a line break. */
  readonly leftNoNewlineAtEof: boolean;
  readonly rightNoNewlineAtEof: boolean;
  /** Present in profile mode only. */
  readonly profileEvidence?: ProfileEvidence;
  /** Present when moved blocks were looked for (possibly none found). */
  readonly movedBlocks?: readonly MovedBlock[];
}

/** The result shown while nothing has been computed: two empty texts. */
export const EMPTY_TEXT_DIFF_RESULT: TextDiffResult = {
  lines: [],
  stats: { added: 0, removed: 0, modified: 0, unchanged: 0, total: 0 },
  leftEol: 'none',
  rightEol: 'none',
  leftNoNewlineAtEof: false,
  rightNoNewlineAtEof: false,
};
