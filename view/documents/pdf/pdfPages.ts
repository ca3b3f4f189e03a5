// One PDF opened for drawing its pages, apart from any text extraction:
// each page at the scale that makes it at most 1400 pixels wide, on white,
// as a PNG data URL.

import { loadPdfLibrary, openPdf, type PdfDocument, type PdfLibrary } from './pdfLibrary';
import { canvasSize, renderScale } from './pdfVisualModel';

export interface PdfPages {
  readonly pageCount: number;
  render(page: number): Promise<string>;
  close(): Promise<void>;
}

export interface PageCanvas {
  readonly canvas: HTMLCanvasElement;
  readonly context: CanvasRenderingContext2D;
}

function makeCanvas(width: number, height: number): PageCanvas {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('canvas 2d context unavailable');
  return { canvas, context };
}

async function renderPage(document: PdfDocument, number: number): Promise<string> {
  const page = await document.getPage(number);
  try {
    const scale = renderScale(page.getViewport({ scale: 1 }).width);
    const viewport = page.getViewport({ scale });
    const size = canvasSize(viewport.width, viewport.height);
    const { canvas, context } = makeCanvas(size.width, size.height);
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, size.width, size.height);
    await page.render({ canvas, canvasContext: context, viewport }).promise;
    return canvas.toDataURL('image/png');
  } finally {
    page.cleanup();
  }
}

export async function openPdfPages(
  file: Blob,
  loadLibrary: () => Promise<PdfLibrary> = loadPdfLibrary,
): Promise<PdfPages> {
  const library = await loadLibrary();
  const task = openPdf(library, new Uint8Array(await file.arrayBuffer()));
  let document: PdfDocument;
  try {
    document = await task.promise;
  } catch (error) {
    await task.destroy().catch(() => undefined);
    throw error;
  }
  return {
    pageCount: document.numPages,
    render: (page) => renderPage(document, page),
    close: () => task.destroy(),
  };
}
