import { describe, expect, it } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import { diffTextWithProfile } from '../profileDiff';
import { builtInProfile, BUILT_IN_WORD_ID } from '../profiles/builtInProfiles';
import type { TextDiffResult } from '../textDiffTypes';
import { packedTransfer, packTextDiffResult, unpackRows, type PackedRows } from './packedResult';
import { readPackedTextDiffResult } from './textDiffEngine';
import { DIFF_TAB_SIZE, lineColumns, widestLineColumns } from '../presentation/lineWidth';

/** Through the columns and a structured clone with their buffers moved, as a worker message goes. */
function travel(result: TextDiffResult): TextDiffResult {
  const packed = packTextDiffResult(result);
  return readPackedTextDiffResult(structuredClone(packed, { transfer: packedTransfer(packed) }));
}

describe('a text diff result in columns', () => {
  const profiled = diffTextWithProfile(
    '今日は晴れ\n明日も\n',
    '今日は雨\n明日も',
    builtInProfile(BUILT_IN_WORD_ID),
  );
  it.each<[string, TextDiffResult]>([
    ['no rows', diffTextPlain('', '', false)],
    [
      'every kind of row, no final break on the right',
      diffTextPlain('a\nb\nc\nd\n', 'a\nB\nd\ne', false),
    ],
    // Equal by the comparison but not by their text: each side keeps its own line.
    ['whitespace ignored', diffTextPlain('a  b\nc\n', 'a b\nc\n', true)],
    [
      'moved blocks',
      diffTextPlain('1\n2\n3\n4\nx\ny\n', 'x\ny\n1\n2\n3\n4\n', false, { detectMoves: true }),
    ],
    ['inline ranges of a profile', profiled],
    ['empty lines and surrogate pairs', diffTextPlain('\n\n😀a\n', '\n😀b\n\n', false)],
  ])('arrives as the same result: %s', (_, result) => {
    expect(travel(result)).toEqual(result);
  });

  it('stores the text of an equal line once', () => {
    const packed = packTextDiffResult(diffTextPlain('same\nleft\n', 'same\nright\n', false));
    expect(packed.packedRows.leftText).toBe('sameleft');
    expect(packed.packedRows.rightText).toBe('right');
  });

  const good = () => packTextDiffResult(diffTextPlain('a\nb\n', 'a\nc\nd\n', false)).packedRows;
  type Editable = { -readonly [K in keyof PackedRows]: PackedRows[K] };
  const broken = (change: (p: Editable) => void) => {
    const p: Editable = { ...good() };
    change(p);
    return p;
  };
  it.each<[string, unknown, RegExp]>([
    ['not an object', 7, /オブジェクト/],
    ['a short column', broken((p) => (p.types = new Uint8Array(1))), /types/],
    [
      'a column of the wrong kind',
      broken((p) => Object.assign(p, { leftLineNo: new Uint32Array(p.count) })),
      /leftLineNo/,
    ],
    ['an unknown kind', broken((p) => (p.types[0] = 9)), /種類/],
    ['an unknown flag', broken((p) => (p.flags[0] = 64)), /印/],
    [
      'a line number on the side without a line',
      broken((p) => (p.leftLineNo[p.count - 1] = 3)),
      /左の行番号/,
    ],
    ['no line number where the side has one', broken((p) => (p.rightLineNo[0] = 0)), /右の行番号/],
    ['an offset past its text', broken((p) => (p.leftEnds[0] = 99)), /外/],
    [
      'text no row holds',
      broken((p) => Object.assign(p, { rightText: `${p.rightText}z` })),
      /内容/,
    ],
    [
      'an inline range past its line',
      broken((p) => Object.assign(p, { inline: [[0, { left: [[0, 5]], right: [] }]] })),
      /範囲/,
    ],
    [
      'an inline range of no row',
      broken((p) => Object.assign(p, { inline: [[50, { left: [], right: [] }]] })),
      /範囲/,
    ],
  ])('refuses %s', (_, value, message) => {
    expect(() => unpackRows(value)).toThrow(message);
  });

  it('brings the widest line measured in the worker, so that the page does not measure again', () => {
    const result = diffTextPlain('short\n\tx\n', '全角の行がいちばん長い\n\tx\n', false);
    const packed = packTextDiffResult(result);
    expect(packed.widestColumns).toBe(lineColumns('全角の行がいちばん長い', DIFF_TAB_SIZE));
    const rows = readPackedTextDiffResult({ ...packed, widestColumns: 99 }).lines;
    expect(widestLineColumns(rows, DIFF_TAB_SIZE)).toBe(99);
    expect(() => readPackedTextDiffResult({ ...packed, widestColumns: -1 })).toThrow(
      /widestColumns/,
    );
  });

  it('refuses stats that do not count the rows', () => {
    const packed = packTextDiffResult(diffTextPlain('a\n', 'b\n', false));
    const wrong = { ...packed, stats: { ...packed.stats, modified: 2, total: 2 } };
    expect(() => readPackedTextDiffResult(wrong)).toThrow(/stats/);
  });
});
