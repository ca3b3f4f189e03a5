import { describe, expect, it } from 'vitest';
import { comparisonKindOf, fileKind, isEditableTextName, isMarkdownName } from '../model/fileKinds';
import { sizeDecision } from './sizePolicy';

const MB = 1024 * 1024;

describe('the size policy', () => {
  it.each([
    ['a 6 MB xlsx', 'book.xlsx', 6 * MB, 'refuse'],
    ['a 6 MB docx', 'report.docx', 6 * MB, 'accept'],
    ['a 15 MB docx', 'report.docx', 15 * MB, 'confirm'],
    ['a 15 MB txt', 'notes.txt', 15 * MB, 'accept'],
    ['a 25 MB txt', 'notes.txt', 25 * MB, 'confirm'],
    ['a 15 MB csv', 'data.CSV', 15 * MB, 'confirm'],
    ['a 300 MB video', 'movie.mp4', 300 * MB, 'refuse'],
    ['a 150 MB video', 'movie.mp4', 150 * MB, 'accept'],
    ['a file of exactly 200 MB', 'big.log', 200 * MB, 'confirm'],
  ])('decides %s', (_case, name, size, kind) => {
    expect(sizeDecision(name, size).kind).toBe(kind);
  });

  it('writes its messages with the size in binary units', () => {
    expect(sizeDecision('movie.mp4', 300 * MB)).toEqual({
      kind: 'refuse',
      title: 'movie.mp4 は大きすぎます (300.0 MB)',
      description: '上限は 200.0 MB です。小さいファイルで試してください。',
    });
    expect(sizeDecision('book.xls', 6 * MB)).toMatchObject({
      description: 'この形式の解析上限は 5.0 MB です。小さいファイルに分割してください。',
    });
    expect(sizeDecision('report.docx', 15 * MB)).toEqual({
      kind: 'confirm',
      message:
        'report.docx は 15.0 MB あります。\n\n解析には時間がかかり、ブラウザがしばらく応答しない場合があります。続行しますか？',
    });
  });
});

describe('file kinds', () => {
  it.each([
    ['photo.JPEG', 'image', 'image'],
    ['book.xls', 'excel', 'excel'],
    ['voice.weba', 'audio', 'audio'],
    ['clip.ogv', 'video', 'video'],
    ['paper.pdf', 'pdf', 'text'],
    ['letter.docx', 'docx', 'text'],
    ['table.tsv', 'text', 'text'],
    ['Makefile', 'text', 'text'],
  ])('reads %s as %s, compared as %s', (name, kind, comparison) => {
    expect(fileKind(name)).toBe(kind);
    expect(comparisonKindOf(name)).toBe(comparison);
  });

  it('counts only plain texts as editable and finds Markdown by its trimmed name', () => {
    expect(isEditableTextName('a.txt')).toBe(true);
    expect(isEditableTextName('a.csv')).toBe(false);
    expect(isEditableTextName('a.pdf')).toBe(false);
    expect(isMarkdownName('README.MD ')).toBe(true);
    expect(isMarkdownName('notes.txt')).toBe(false);
  });
});
