// The PDF library, loaded on first use. Its parser runs in its own worker,
// served from the program's own assets like every other script; code strings
// are never evaluated and WebAssembly is never tried, since the window's
// content policy forbids both.

import type * as PdfJs from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';

export type PdfLibrary = Pick<typeof PdfJs, 'getDocument'>;
export type PdfDocument = PdfJs.PDFDocumentProxy;
export type PdfLoadingTask = PdfJs.PDFDocumentLoadingTask;

/**
 * Hands the library the data files bundled with the program, by name: they
 * sit under hashed asset names, not in one folder the library could address.
 */
export class BundledDataFactory {
  async fetch({ kind, filename }: { kind: string; filename: string }): Promise<Uint8Array> {
    const data = await import('./pdfBinaryData');
    const url = data.binaryDataUrl(kind, filename);
    if (url === undefined) throw new Error(`no bundled ${kind} file ${filename}`);
    return data.readBinaryData(url);
  }
}

/** What every document is opened with, for extraction and for rendering alike. */
export const PDF_OPEN_OPTIONS = {
  BinaryDataFactory: BundledDataFactory,
  useWorkerFetch: false,
  cMapPacked: true,
  isEvalSupported: false,
  useSystemFonts: true,
  useWasm: false,
  enableXfa: false,
  // Warnings about recoverable damage would only fill the console.
  verbosity: 0,
} as const;

let loading: Promise<PdfLibrary> | null = null;

export function loadPdfLibrary(): Promise<PdfLibrary> {
  loading ??= import('pdfjs-dist').then(
    (pdfjs) => {
      pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;
      return pdfjs;
    },
    (error: unknown) => {
      // A failed load (a chunk that could not be fetched) may succeed on the next try.
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** Opens a document from its bytes; the bytes are handed over to the library's worker. */
export function openPdf(library: PdfLibrary, data: Uint8Array): PdfLoadingTask {
  return library.getDocument({ data, ...PDF_OPEN_OPTIONS });
}
