// The text diff result as it crosses from the worker to the page: its rows in
// columns (kinds, line numbers and flags in typed arrays, each side's lines
// in one string with their offsets) instead of one object per row. A worker
// message of 100,000 row objects keeps the page's thread busy decoding it for
// a fifth of a second; these columns move with their buffers and two strings,
// and the page checks them and makes the rows in one quick loop.

import {
  DIFF_ROW_TYPES,
  type DiffRow,
  type DiffRowType,
  type InlineRanges,
  type TextDiffResult,
} from '../textDiffTypes';
import { DIFF_TAB_SIZE, widestLineColumns } from '../presentation/lineWidth';

/** Bits of a row's flags. */
const LEFT_NO_NEWLINE = 1;
const RIGHT_NO_NEWLINE = 2;
/** The right line is the left line's text again (most equal rows), not stored twice. */
const RIGHT_SAME_TEXT = 4;
const KNOWN_FLAGS = LEFT_NO_NEWLINE | RIGHT_NO_NEWLINE | RIGHT_SAME_TEXT;

/** Which sides carry a line, by the kind's code (its place in DIFF_ROW_TYPES). */
const HAS_LEFT = DIFF_ROW_TYPES.map((type) => type !== 'added');
const HAS_RIGHT = DIFF_ROW_TYPES.map((type) => type !== 'removed');

export interface PackedRows {
  readonly count: number;
  /** The kind of each row, by its place in DIFF_ROW_TYPES. */
  readonly types: Uint8Array;
  readonly flags: Uint8Array;
  /** 0 where the side has no line. */
  readonly leftLineNo: Int32Array;
  readonly rightLineNo: Int32Array;
  /** Every left line, one after another; row r's is [leftEnds[r-1], leftEnds[r]). */
  readonly leftText: string;
  readonly leftEnds: Uint32Array;
  readonly rightText: string;
  readonly rightEnds: Uint32Array;
  /** The rows with changed stretches of their own (profile mode), by row. */
  readonly inline: readonly (readonly [row: number, ranges: InlineRanges])[];
}

export type PackedTextDiffResult = Omit<TextDiffResult, 'lines'> & {
  readonly packedRows: PackedRows;
  /** The widest line's columns as the panes count them, measured in the worker. */
  readonly widestColumns: number;
};

export function packRows(rows: readonly DiffRow[]): PackedRows {
  const count = rows.length;
  const types = new Uint8Array(count);
  const flags = new Uint8Array(count);
  const leftLineNo = new Int32Array(count);
  const rightLineNo = new Int32Array(count);
  const leftEnds = new Uint32Array(count);
  const rightEnds = new Uint32Array(count);
  const left: string[] = [];
  const right: string[] = [];
  const inline: [number, InlineRanges][] = [];
  let leftAt = 0;
  let rightAt = 0;
  for (let r = 0; r < count; r += 1) {
    const row = rows[r]!;
    types[r] = DIFF_ROW_TYPES.indexOf(row.type);
    let f =
      (row.leftNoNewlineAtEof ? LEFT_NO_NEWLINE : 0) |
      (row.rightNoNewlineAtEof ? RIGHT_NO_NEWLINE : 0);
    leftLineNo[r] = row.leftLineNo ?? 0;
    rightLineNo[r] = row.rightLineNo ?? 0;
    if (row.leftContent !== null) {
      left.push(row.leftContent);
      leftAt += row.leftContent.length;
    }
    if (row.rightContent !== null) {
      if (row.rightContent === row.leftContent) f |= RIGHT_SAME_TEXT;
      else {
        right.push(row.rightContent);
        rightAt += row.rightContent.length;
      }
    }
    flags[r] = f;
    leftEnds[r] = leftAt;
    rightEnds[r] = rightAt;
    if (row.inlineRanges !== undefined) inline.push([r, row.inlineRanges]);
  }
  return {
    count,
    types,
    flags,
    leftLineNo,
    rightLineNo,
    leftText: left.join(''),
    leftEnds,
    rightText: right.join(''),
    rightEnds,
    inline,
  };
}

export function packTextDiffResult(result: TextDiffResult): PackedTextDiffResult {
  const { lines, ...rest } = result;
  return {
    ...rest,
    packedRows: packRows(lines),
    widestColumns: widestLineColumns(lines, DIFF_TAB_SIZE),
  };
}

/** The buffers a packed result hands over rather than copies. */
export function packedTransfer(result: PackedTextDiffResult): Transferable[] {
  const p = result.packedRows;
  return [p.types, p.flags, p.leftLineNo, p.rightLineNo, p.leftEnds, p.rightEnds].map(
    (a) => a.buffer,
  );
}

function fail(message: string): never {
  throw new TypeError(`text diff result is malformed (packedRows: ${message})`);
}

function column<T>(value: unknown, kind: new (n: number) => T, count: number, name: string): T {
  if (!(value instanceof kind) || (value as { length: number }).length !== count) {
    fail(`${name} の長さが行数と一致しません`);
  }
  return value;
}

function rangesFit(ranges: unknown, content: string | null): boolean {
  if (!Array.isArray(ranges)) return false;
  if (content === null) return ranges.length === 0;
  return ranges.every(
    (range: unknown) =>
      Array.isArray(range) &&
      range.length === 2 &&
      Number.isInteger(range[0]) &&
      Number.isInteger(range[1]) &&
      range[0] >= 0 &&
      range[0] <= range[1] &&
      range[1] <= content.length,
  );
}

/**
 * Checks packed rows as the row check would check the rows (kinds, line
 * numbers on the sides that have a line, offsets inside their text, inline
 * ranges inside their line) and makes the rows; throws on the first fault.
 */
export function unpackRows(value: unknown): DiffRow[] {
  if (typeof value !== 'object' || value === null) fail('オブジェクトではありません');
  const p = value as Record<string, unknown>;
  const count = p.count;
  if (typeof count !== 'number' || !Number.isInteger(count) || count < 0) fail('行数が不正です');
  const types = column(p.types, Uint8Array, count, 'types');
  const flags = column(p.flags, Uint8Array, count, 'flags');
  const leftLineNo = column(p.leftLineNo, Int32Array, count, 'leftLineNo');
  const rightLineNo = column(p.rightLineNo, Int32Array, count, 'rightLineNo');
  const leftEnds = column(p.leftEnds, Uint32Array, count, 'leftEnds');
  const rightEnds = column(p.rightEnds, Uint32Array, count, 'rightEnds');
  const { leftText, rightText } = p;
  if (typeof leftText !== 'string' || typeof rightText !== 'string')
    fail('行の内容が文字列ではありません');
  const rows = new Array<DiffRow>(count);
  let leftAt = 0;
  let rightAt = 0;
  for (let r = 0; r < count; r += 1) {
    const code = types[r]!;
    const type = DIFF_ROW_TYPES[code] as DiffRowType | undefined;
    if (type === undefined) fail(`${r} 行目: 行の種類が不明です`);
    const f = flags[r]!;
    if ((f & ~KNOWN_FLAGS) !== 0) fail(`${r} 行目: 不明な印があります`);
    const leftEnd = leftEnds[r]!;
    const rightEnd = rightEnds[r]!;
    if (
      leftEnd < leftAt ||
      leftEnd > leftText.length ||
      rightEnd < rightAt ||
      rightEnd > rightText.length
    ) {
      fail(`${r} 行目: 行の位置が内容の外を指しています`);
    }
    const hasLeft = HAS_LEFT[code]!;
    const hasRight = HAS_RIGHT[code]!;
    const leftNo = leftLineNo[r]!;
    const rightNo = rightLineNo[r]!;
    if (hasLeft ? leftNo < 1 : leftNo !== 0 || leftEnd !== leftAt) {
      fail(`${r} 行目: 左の行番号が行の種類と合いません`);
    }
    const same = (f & RIGHT_SAME_TEXT) !== 0;
    if (
      hasRight ? rightNo < 1 || (same && !hasLeft) : rightNo !== 0 || same || rightEnd !== rightAt
    ) {
      fail(`${r} 行目: 右の行番号が行の種類と合いません`);
    }
    if (same && rightEnd !== rightAt) fail(`${r} 行目: 右の行の位置が不正です`);
    const leftContent = hasLeft ? leftText.slice(leftAt, leftEnd) : null;
    const rightContent = !hasRight ? null : same ? leftContent : rightText.slice(rightAt, rightEnd);
    rows[r] = {
      type,
      leftLineNo: hasLeft ? leftNo : null,
      rightLineNo: hasRight ? rightNo : null,
      leftContent,
      rightContent,
      leftNoNewlineAtEof: (f & LEFT_NO_NEWLINE) !== 0,
      rightNoNewlineAtEof: (f & RIGHT_NO_NEWLINE) !== 0,
    };
    leftAt = leftEnd;
    rightAt = rightEnd;
  }
  if (leftAt !== leftText.length || rightAt !== rightText.length) fail('行にない内容があります');
  const inline = p.inline;
  if (!Array.isArray(inline)) fail('行内の差分範囲が配列ではありません');
  for (const entry of inline as unknown[]) {
    const [r, ranges] = Array.isArray(entry) ? entry : [];
    const row = typeof r === 'number' ? rows[r] : undefined;
    const ok =
      row !== undefined &&
      typeof ranges === 'object' &&
      ranges !== null &&
      rangesFit((ranges as InlineRanges).left, row.leftContent) &&
      rangesFit((ranges as InlineRanges).right, row.rightContent);
    if (!ok) fail('行内の差分範囲が行の外を指しています');
    rows[r as number] = { ...row, inlineRanges: ranges as InlineRanges };
  }
  return rows;
}
