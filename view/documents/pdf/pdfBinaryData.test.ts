import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { cidFontPdf } from './generatedPdfs';
import { binaryDataUrl } from './pdfBinaryData';
import type { PdfLibrary } from './pdfLibrary';
import { extractPdfText } from './pdfText';

// Outside a window the bundled files are read from the package itself.
vi.mock('./pdfBinaryData', async (original) => ({
  ...(await original<typeof import('./pdfBinaryData')>()),
  readBinaryData: async (url: string) => {
    const name = url.slice(url.lastIndexOf('/') + 1);
    const folder = name.endsWith('.bcmap') ? 'cmaps' : 'standard_fonts';
    return new Uint8Array(
      readFileSync(new URL(`../../../node_modules/pdfjs-dist/${folder}/${name}`, import.meta.url)),
    );
  },
}));

const legacy = () => import('pdfjs-dist/legacy/build/pdf.mjs') as unknown as Promise<PdfLibrary>;

describe('the data files bundled for the PDF library', () => {
  it('has the Japanese CMaps and the two standard fonts no system font replaces', () => {
    for (const name of ['UniJIS-UCS2-H.bcmap', 'Adobe-Japan1-UCS2.bcmap', '90ms-RKSJ-H.bcmap']) {
      expect(binaryDataUrl('cMapUrl', name)).toBeDefined();
    }
    expect(binaryDataUrl('standardFontDataUrl', 'FoxitSymbol.pfb')).toBeDefined();
    expect(binaryDataUrl('standardFontDataUrl', 'FoxitDingbats.pfb')).toBeDefined();
    expect(binaryDataUrl('cMapUrl', '../secret')).toBeUndefined();
  });

  it('reads Japanese text set in a font that is not embedded', async () => {
    const file = new Blob([cidFontPdf('営業時間のお知らせ')]);
    expect(await extractPdfText(file, { loadLibrary: legacy })).toBe(
      '━━━ Page 1 ━━━\n営業時間のお知らせ',
    );
  });
});
