import { describe, expect, it } from 'vitest';
import { cellName, columnName } from './cellNames';
import type { SheetData } from './workbookDocument';
import { diffWorkbooks } from './workbookDiff';
import { readWorkbookDiffResult } from './workbookDiffEngine';
import { unpackWorkbookDiff, WorkbookUnpackError } from './workbookDiffPacking';
import { readWorkbookDocument } from './workbookDocument';
import { workbookDiffJob } from './workbookDiffJob';
import { workbookOutline } from './workbookOutline';
import {
  cellTooltip,
  sheetBadge,
  sheetNamesDifferBanner,
  sheetTooltip,
  workbookSummary,
} from './workbookTexts';

const sheet = (name: string, rows: string[][], extra: Partial<SheetData> = {}): SheetData => ({
  name,
  rows,
  ...extra,
});
const statuses = (rows: readonly (readonly { status: string }[])[]) =>
  rows.map((row) => row.map((cell) => cell.status));

describe('comparing two workbooks', () => {
  it('compares cells by position: a value moved from A1 to A2 is removed and added', () => {
    const diff = diffWorkbooks([sheet('S', [['v'], ['']])], [sheet('S', [[''], ['v']])]);
    expect(statuses(diff.sheets[0]!.rows)).toEqual([['removed'], ['added']]);
    expect(diff).toMatchObject({ totalMismatched: 2, totalCells: 2 });
  });

  it('pairs sheets by name: a renamed sheet is one left-only and one right-only', () => {
    const diff = diffWorkbooks(
      [sheet('Old', [['a', '']]), sheet('Same', [['x']])],
      [sheet('Same', [['x']]), sheet('New', [['b']])],
    );
    expect(diff.sheets.map((s) => [s.name, s.status])).toEqual([
      ['Old', 'left-only'],
      ['Same', 'same'],
      ['New', 'right-only'],
    ]);
    // A one-sided sheet marks every cell but counts only the non-empty ones.
    expect(statuses(diff.sheets[0]!.rows)).toEqual([['removed', 'removed']]);
    expect(diff.sheets[0]!.mismatched).toBe(1);
    expect(sheetBadge(diff.sheets[0]!)).toBe('左のみ');
    expect(sheetTooltip(diff.sheets[2]!)).toBe('New: 右ファイルにのみ存在');
  });

  it.each([
    // One sheet on each side: paired whatever the names, and said so.
    [['book1'], ['book2'], [['book1', 'book2', 'different']]],
    [['S'], ['S'], [['S', undefined, 'different']]],
    // More than one on either side: by name.
    [
      ['A', 'S'],
      ['S'],
      [
        ['A', undefined, 'left-only'],
        ['S', undefined, 'different'],
      ],
    ],
    [
      ['book1'],
      ['book2', 'X'],
      [
        ['book1', undefined, 'left-only'],
        ['book2', undefined, 'right-only'],
        ['X', undefined, 'right-only'],
      ],
    ],
  ])('pairs sheets %j with %j as %j', (leftNames, rightNames, expected) => {
    const diff = diffWorkbooks(
      leftNames.map((name) => sheet(name, [['1', name]])),
      rightNames.map((name) => sheet(name, [['2', name]])),
    );
    expect(diff.sheets.map((s) => [s.name, s.rightName, s.status])).toEqual(expected);
  });

  it('says which names two paired sheets have and compares their cells', () => {
    const diff = diffWorkbooks([sheet('book1', [['100', 'x']])], [sheet('book2', [['1000', 'x']])]);
    const paired = diff.sheets[0]!;
    expect(sheetNamesDifferBanner(paired)).toBe('シート名が異なります（book1 / book2）');
    expect(statuses(paired.rows)).toEqual([['modified', 'same']]);
    expect(sheetTooltip(paired)).toBe('book1 / book2: 1 セル差分');
    expect(workbookOutline(diff)[0]!.label).toBe('book1 / book2');
    expect(
      sheetNamesDifferBanner(diffWorkbooks([sheet('S', [])], [sheet('S', [])]).sheets[0]!),
    ).toBeNull();
  });

  it('tells merges-only differences apart', () => {
    const merges = [{ r: 0, c: 0, rs: 1, cs: 2 }];
    const diff = diffWorkbooks([sheet('S', [['a', '']], { merges })], [sheet('S', [['a', '']])]);
    expect(diff.sheets[0]).toMatchObject({
      status: 'different',
      mismatched: 0,
      mergesDiffer: true,
    });
    expect(diff.sheetsWithMergesOnly).toBe(1);
    expect(sheetBadge(diff.sheets[0]!)).toBe('結合のみ');
    expect(workbookSummary(diff)).toBe('セル差分なし(結合範囲は 1 シートで異なる)');
    // Only ranges on both sides are drawn merged.
    expect(diff.sheets[0]!.merges).toEqual({ mergeHeads: {}, covered: [] });
    const same = diffWorkbooks(
      [sheet('S', [['a', '']], { merges })],
      [sheet('S', [['a', '']], { merges })],
    );
    expect(same.sheets[0]!.merges).toEqual({
      mergeHeads: { '0,0': { rs: 1, cs: 2 } },
      covered: ['0,1'],
    });
  });

  it('refuses to compare a sheet pair whose common grid passes 500,000 cells', () => {
    const tall = Array.from({ length: 1000 }, () => new Array<string>(400).fill(''));
    const wide = Array.from({ length: 400 }, () => new Array<string>(1000).fill(''));
    const diff = diffWorkbooks([sheet('S', tall)], [sheet('S', wide)]);
    expect(diff.sheets[0]).toMatchObject({
      status: 'too-large',
      numRows: 1000,
      numCols: 1000,
      rows: [],
    });
    expect(diff).toMatchObject({ totalCells: 0, sheetsTooLarge: 1 });
    expect(workbookSummary(diff)).toBe('セル差分なし · 1 シートは大きすぎて未比較');
    expect(sheetTooltip(diff.sheets[0]!)).toBe('S: 1,000×1,000 は大きすぎるため未比較');
  });

  it('takes the larger width and height where either side knows one', () => {
    const diff = diffWorkbooks(
      [sheet('S', [['a', 'b']], { cols: [50, null], rowHeights: [null] })],
      [sheet('S', [['a', 'b'], ['c']], { cols: [40] })],
    );
    expect(diff.sheets[0]).toMatchObject({ cols: [50, null], rowHeights: [null, null] });
  });

  it('summarises changed cells with thousands separators', () => {
    const left = sheet(
      'S',
      Array.from({ length: 1000 }, () => ['a', 'b']),
    );
    const right = sheet(
      'S',
      Array.from({ length: 1000 }, (_, i) => ['a', i < 3 ? 'c' : 'b']),
    );
    expect(workbookSummary(diffWorkbooks([left], [right]))).toBe('3 / 2,000 セル差分');
    expect(workbookSummary(diffWorkbooks([left], [left]))).toBe('全シート一致');
  });
});

describe('comparing with rows aligned by content', () => {
  const rows = (n: number) => Array.from({ length: n }, (_, i) => [`r${i}`, `${i * 10}`]);

  it('shows a row inserted near the top as one added row instead of a shift', () => {
    const left = rows(6);
    const right = [left[0]!, ['new', '1'], ...left.slice(1)];
    const positional = diffWorkbooks([sheet('S', left)], [sheet('S', right)]);
    expect(positional.totalMismatched).toBe(12);
    const aligned = diffWorkbooks([sheet('S', left)], [sheet('S', right)], true);
    expect(aligned.totalMismatched).toBe(2);
    expect(statuses(aligned.sheets[0]!.rows)[1]).toEqual(['added', 'added']);
    expect(aligned.sheets[0]!.rowSources![1]).toEqual({ left: null, right: 1 });
    // Cells are named by the row they have on the right.
    const outline = workbookOutline(aligned);
    expect(outline[0]!.children!.map((c) => c.label)).toEqual(['A2', 'B2']);
  });

  it('pairs a changed row with its counterpart and compares it cell by cell', () => {
    const left = rows(4);
    const right = rows(4).map((row, i) => (i === 2 ? [row[0]!, 'changed'] : row));
    const aligned = diffWorkbooks([sheet('S', left)], [sheet('S', right)], true);
    expect(statuses(aligned.sheets[0]!.rows)[2]).toEqual(['same', 'modified']);
    expect(aligned.totalMismatched).toBe(1);
  });
});

describe('what the user reads about cells', () => {
  it.each([
    [0, 'A'],
    [25, 'Z'],
    [26, 'AA'],
    [701, 'ZZ'],
    [702, 'AAA'],
  ])('names column %i %s', (index, name) => expect(columnName(index)).toBe(name));

  it('names the cell at row 9 and column 27 AB10 and words the tooltips', () => {
    expect(cellName(9, 27)).toBe('AB10');
    expect(cellTooltip({ left: 'a', right: 'b', status: 'modified' })).toBe('左: a\n右: b');
    expect(cellTooltip({ left: '', right: 'b', status: 'added' })).toBe('追加: b');
    expect(cellTooltip({ left: 'a', right: '', status: 'removed' })).toBe('削除: a');
  });
});

describe('the excel-diff job and its result at the boundary', () => {
  const context = {
    jobId: 'j',
    requestId: 1,
    reportProgress: () => undefined,
    signal: new AbortController().signal,
  };
  const doc = (rows: string[][]) => JSON.stringify({ v: 2, sheets: [{ name: 'S', rows }] });

  it('gives null for a content that is not a workbook document', async () => {
    const payload = workbookDiffJob.readPayload({
      leftContent: 'plain',
      rightContent: doc([['a']]),
    });
    expect(await workbookDiffJob.run(payload, context as never)).toBeNull();
  });

  it('refuses malformed payloads with their messages', () => {
    expect(() => workbookDiffJob.readPayload('x')).toThrow(
      'Excel比較payloadはobjectである必要があります',
    );
    expect(() => workbookDiffJob.readPayload({ leftContent: 1, rightContent: '' })).toThrow(
      'Excel比較payloadの形式が正しくありません',
    );
  });

  it('accepts a real result whole and refuses one whose counts do not add up', async () => {
    const payload = workbookDiffJob.readPayload({
      leftContent: doc([['a']]),
      rightContent: doc([['b']]),
    });
    const result = await workbookDiffJob.run(payload, context as never);
    expect(readWorkbookDiffResult(result)).toBe(result);
    expect(workbookDiffJob.transferResult!(result)).toHaveLength(1);
    // The page puts the cells back from its own documents.
    const left = readWorkbookDocument(doc([['a']]))!;
    const right = readWorkbookDocument(doc([['b']]))!;
    expect(unpackWorkbookDiff(result!, left, right)).toEqual(
      diffWorkbooks(left.sheets, right.sheets),
    );
    expect(() => unpackWorkbookDiff(result!, left, left)).toThrow(WorkbookUnpackError);
    expect(readWorkbookDiffResult(null)).toBeNull();
    expect(() => readWorkbookDiffResult({ ...result, totalMismatched: 5 })).toThrow(
      'excel diff result is malformed',
    );
    expect(() =>
      readWorkbookDiffResult({ sheets: [{}], totalMismatched: 0, totalCells: 0 }),
    ).toThrow('excel diff result is malformed');
  });

  it('puts two differently named sheets back together on the page', async () => {
    const named = (name: string, rows: string[][]) =>
      JSON.stringify({ v: 2, sheets: [{ name, rows }] });
    const payload = workbookDiffJob.readPayload({
      leftContent: named('book1', [['a', 'same']]),
      rightContent: named('book2', [['b', 'same']]),
    });
    const result = await workbookDiffJob.run(payload, context as never);
    expect(readWorkbookDiffResult(result)).toBe(result);
    const left = readWorkbookDocument(named('book1', [['a', 'same']]))!;
    const right = readWorkbookDocument(named('book2', [['b', 'same']]))!;
    const unpacked = unpackWorkbookDiff(result!, left, right);
    expect(unpacked).toEqual(diffWorkbooks(left.sheets, right.sheets));
    expect(unpacked.sheets[0]!.rows[0]![0]).toEqual({ left: 'a', right: 'b', status: 'modified' });
    expect(() =>
      readWorkbookDiffResult({ ...result!, sheets: [{ ...result!.sheets[0]!, rightName: 3 }] }),
    ).toThrow('excel diff result is malformed');
  });
});
