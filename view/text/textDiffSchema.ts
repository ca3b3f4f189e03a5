// The whole text diff result as a schema, checked where a result crosses from
// a worker into the page: every row with its type, line numbers, contents and
// inline ranges, the line endings, the stats (which must count the rows) and
// the profile evidence.
//
// Rows are checked by one loop rather than a schema per row: a result has up
// to millions of rows, and a per-row schema costs about a second per million
// on the page's thread where this loop costs a few hundredths.

import { z } from 'zod';
import { diffStatsStructure } from '../contract/diffStats';
import { nonNegativeIntegerSchema } from '../contract/primitives';
import {
  DIFF_ROW_TYPES,
  LINE_ENDING_KINDS,
  MOVED_BLOCK_KINDS,
  type DiffRow,
  type DiffRowType,
  type LineEndingKind,
  type MovedBlockKind,
} from './textDiffTypes';

// Which sides carry a line, by row type.
const SIDES: Readonly<Record<DiffRowType, readonly [left: boolean, right: boolean]>> = {
  equal: [true, true],
  modified: [true, true],
  removed: [true, false],
  added: [false, true],
};

function isLineNumber(value: unknown): boolean {
  return typeof value === 'number' && Number.isInteger(value) && value >= 1;
}

function sideProblem(has: boolean, lineNo: unknown, content: unknown): string | null {
  if (!has) return lineNo === null && content === null ? null : '行のない側に行があります';
  if (!isLineNumber(lineNo)) return '行番号が1以上の整数ではありません';
  return typeof content === 'string' ? null : '行の内容が文字列ではありません';
}

function rangesProblem(ranges: unknown, content: unknown): string | null {
  if (!Array.isArray(ranges)) return '行内の差分範囲が配列ではありません';
  if (typeof content !== 'string') {
    return ranges.length === 0 ? null : '行のない側に行内の差分範囲があります';
  }
  const length = content.length;
  for (const range of ranges as unknown[]) {
    if (!Array.isArray(range) || range.length !== 2) return '行内の差分範囲が組ではありません';
    const [start, end] = range as unknown[];
    const fits =
      Number.isInteger(start) &&
      Number.isInteger(end) &&
      (start as number) >= 0 &&
      (start as number) <= (end as number) &&
      (end as number) <= length;
    if (!fits) return '行内の差分範囲が行の外を指しています';
  }
  return null;
}

/** Why a value is not a diff row, or null when it is one. */
export function diffRowProblem(value: unknown): string | null {
  if (typeof value !== 'object' || value === null) return '行がオブジェクトではありません';
  const row = value as Record<string, unknown>;
  const type = row.type as DiffRowType;
  if (!DIFF_ROW_TYPES.includes(type)) return '行の種類が不明です';
  const [left, right] = SIDES[type];
  const problem =
    sideProblem(left, row.leftLineNo, row.leftContent) ??
    sideProblem(right, row.rightLineNo, row.rightContent);
  if (problem !== null) return `${type} 行: ${problem}`;
  if (typeof row.leftNoNewlineAtEof !== 'boolean' || typeof row.rightNoNewlineAtEof !== 'boolean') {
    return '末尾改行の有無が真偽値ではありません';
  }
  const ranges = row.inlineRanges as Record<string, unknown> | undefined;
  if (ranges === undefined) return null;
  if (typeof ranges !== 'object' || ranges === null)
    return '行内の差分範囲がオブジェクトではありません';
  return (
    rangesProblem(ranges.left, row.leftContent) ?? rangesProblem(ranges.right, row.rightContent)
  );
}

const rowsSchema = z.custom<readonly DiffRow[]>(Array.isArray, '行の一覧が配列ではありません');

const lineEndingSchema = z.enum(LINE_ENDING_KINDS as [LineEndingKind, ...LineEndingKind[]]);
const sha256HexSchema = z.string().regex(/^[0-9a-f]{64}$/);

export const profileEvidenceSchema = z.strictObject({
  profileId: z.string().min(1),
  revision: nonNegativeIntegerSchema,
  resultHash: sha256HexSchema,
  settingsHash: sha256HexSchema,
  changeCount: nonNegativeIntegerSchema,
});

const lineNumberSchema = z.number().int().min(1);

export const movedBlockSchema = z
  .strictObject({
    kind: z.enum(MOVED_BLOCK_KINDS as [MovedBlockKind, ...MovedBlockKind[]]),
    leftStart: lineNumberSchema,
    leftEnd: lineNumberSchema,
    rightStart: lineNumberSchema,
    rightEnd: lineNumberSchema,
    equalLines: z.number().int().min(1),
  })
  .refine(
    (block) =>
      block.leftStart <= block.leftEnd &&
      block.rightStart <= block.rightEnd &&
      block.equalLines <=
        Math.min(block.leftEnd - block.leftStart, block.rightEnd - block.rightStart) + 1,
    '移動ブロックの範囲が正しくありません',
  );

const summaryFields = {
  stats: diffStatsStructure,
  leftEol: lineEndingSchema,
  rightEol: lineEndingSchema,
  leftNoNewlineAtEof: z.boolean(),
  rightNoNewlineAtEof: z.boolean(),
  profileEvidence: profileEvidenceSchema.optional(),
  movedBlocks: z.array(movedBlockSchema).optional(),
};

type RowCounts = Record<DiffRowType, number>;

function countRows(rows: readonly DiffRow[]): RowCounts {
  const counts: RowCounts = { equal: 0, added: 0, removed: 0, modified: 0 };
  for (const row of rows) counts[row.type] += 1;
  return counts;
}

function statsProblem(stats: z.infer<typeof diffStatsStructure>, counts: RowCounts, total: number) {
  return stats.added !== counts.added ||
    stats.removed !== counts.removed ||
    stats.modified !== counts.modified ||
    stats.unchanged !== counts.equal ||
    stats.total !== total
    ? '差分統計が行と一致しません'
    : null;
}

/**
 * Everything of a result but its rows, which were checked already (rows that
 * came in columns): the stats must still count them.
 */
export function textDiffSummarySchema(rows: readonly DiffRow[]) {
  return z.strictObject(summaryFields).superRefine((result, ctx) => {
    const problem = statsProblem(result.stats, countRows(rows), rows.length);
    if (problem !== null) ctx.addIssue({ code: 'custom', path: ['stats'], message: problem });
  });
}

export const textDiffResultSchema = z
  .strictObject({ lines: rowsSchema, ...summaryFields })
  .superRefine((result, ctx) => {
    const rows = result.lines;
    for (let i = 0; i < rows.length; i++) {
      const problem = diffRowProblem(rows[i]);
      if (problem !== null) {
        ctx.addIssue({ code: 'custom', path: ['lines', i], message: problem });
        return;
      }
    }
    const problem = statsProblem(result.stats, countRows(rows), rows.length);
    if (problem !== null) ctx.addIssue({ code: 'custom', path: ['stats'], message: problem });
  });
