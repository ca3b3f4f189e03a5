import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { readDocumentText, UNSUPPORTED_FORMAT_MESSAGE } from './documentText';

vi.mock('../../documents/pdf/pdfLibrary', async (original) => ({
  ...(await original<typeof import('../../documents/pdf/pdfLibrary')>()),
  loadPdfLibrary: () => import('pdfjs-dist/legacy/build/pdf.mjs'),
}));

const bytes = (path: string) => new Blob([readFileSync(new URL(path, import.meta.url))]);

describe('readDocumentText', () => {
  it.each([
    [
      'a.PDF',
      bytes('../../documents/pdf/fixtures/twoPages.pdf'),
      '━━━ Page 1 ━━━\n営業時間のお知らせ',
    ],
    [
      'a.Docx',
      bytes('../../documents/word/fixtures/tracked.docx'),
      '営業時間のお知らせ\n\n一行目二行目',
    ],
    ['a.csv', new Blob(['\ufeffx,y\n1,2\n']), 'x,y\n1,2\n'],
  ])('reads %s by its name', async (name, file, start) => {
    expect((await readDocumentText(file, name)).startsWith(start)).toBe(true);
  });

  it.each(['a.doc', 'a.txt', 'pdf'])('refuses %s', async (name) => {
    await expect(readDocumentText(new Blob(['x']), name)).rejects.toThrow(
      UNSUPPORTED_FORMAT_MESSAGE,
    );
  });
});
