import { describe, expect, it } from 'vitest';
import { parseLocation } from './location';
import { issuesOf } from './testing/issues';

const base = { schemaVersion: 1, artifactId: null } as const;
const line = {
  ...base,
  kind: 'line',
  startLine: 2,
  endLine: 4,
  startColumn: 3,
  endColumn: 1,
} as const;
const region = {
  ...base,
  kind: 'region',
  surface: 'page',
  surfaceNumber: 1,
  coordinateSystem: 'normalized',
  x: 0.25,
  y: 0.25,
  width: 0.5,
  height: 0.75,
} as const;
const cell = {
  ...base,
  kind: 'cell',
  sheet: 'Sheet1',
  start: { row: 2, column: 2 },
  end: { row: 3, column: 4 },
} as const;
const file = (relativePath: string) => ({ ...base, kind: 'file', relativePath }) as const;

describe('Location', () => {
  it.each([
    ['a line range over several lines', line],
    ['a text range', { ...base, kind: 'textRange', blockId: 'b', startOffset: 4, endOffset: 4 }],
    ['a page', { ...base, kind: 'page', pageNumber: 1 }],
    ['a normalized region touching the edge', region],
    [
      'an image region in pixels without a number',
      {
        ...region,
        surface: 'image',
        surfaceNumber: null,
        coordinateSystem: 'pixels',
        x: 10,
        width: 300,
      },
    ],
    ['a cell range', cell],
    ['a slide', { ...base, kind: 'slide', slideNumber: 3 }],
    ['a nested relative path', file('src/日本語/a.txt')],
  ])('accepts %s', (_name, location) => {
    expect(parseLocation(location).ok).toBe(true);
  });

  it.each([
    [
      'an end line before the start',
      { ...line, endLine: 1 },
      'endLine',
      '終了行は開始行以降である必要があります',
    ],
    [
      'an end column before the start on one line',
      { ...line, endLine: 2 },
      'endColumn',
      '終了列は開始列以降である必要があります',
    ],
    [
      'an end offset before the start',
      { ...base, kind: 'textRange', blockId: null, startOffset: 5, endOffset: 4 },
      'endOffset',
      '終了位置は開始位置以降である必要があります',
    ],
    [
      'a page region without a number',
      { ...region, surfaceNumber: null },
      'surfaceNumber',
      'ページ／スライド領域には番号が必要です',
    ],
    [
      'a slide region without a number',
      { ...region, surface: 'slide', surfaceNumber: null },
      'surfaceNumber',
      'ページ／スライド領域には番号が必要です',
    ],
    [
      'a normalized region past the right edge',
      { ...region, x: 0.6 },
      '',
      '正規化座標の領域は0〜1の範囲内である必要があります',
    ],
    [
      'a cell range ending in an earlier column',
      { ...cell, end: { row: 5, column: 1 } },
      'end',
      'セル範囲の終了位置は開始位置以降である必要があります',
    ],
  ])('reports %s', (_name, location, path, message) => {
    expect(issuesOf(parseLocation(location))).toEqual([{ path, message }]);
  });

  it.each(['/etc/passwd', 'a\\b', 'a\0b', 'C:/x', 'c:x', 'a//b', 'a/./b', '../a', 'a/', '.'])(
    'reports the path %j as not normalized',
    (path) => {
      expect(issuesOf(parseLocation(file(path)))).toEqual([
        { path: 'relativePath', message: 'ファイル位置は正規化した相対パスで指定します' },
      ]);
    },
  );

  it('reports both region rules together', () => {
    expect(issuesOf(parseLocation({ ...region, surfaceNumber: null, height: 2 }))).toEqual([
      { path: 'surfaceNumber', message: 'ページ／スライド領域には番号が必要です' },
      { path: '', message: '正規化座標の領域は0〜1の範囲内である必要があります' },
    ]);
  });

  it('rejects an unknown kind and a key of another kind structurally', () => {
    expect(issuesOf(parseLocation({ ...base, kind: 'paragraph' }))).toEqual([
      { path: 'kind', message: '種類が正しくありません' },
    ]);
    expect(
      issuesOf(parseLocation({ ...base, kind: 'page', pageNumber: 1, slideNumber: 2 })),
    ).toEqual([{ path: 'slideNumber', message: '定義されていないキーは指定できません' }]);
  });
});
