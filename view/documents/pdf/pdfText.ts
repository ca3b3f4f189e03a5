// A PDF's text: one block per page, each opened by a header line, so that
// page boundaries are visible in the diff. A page without text makes the whole
// document uninspected rather than compared in part.

import { ComparisonWorkerCancelledError, isCancellationReason } from '../../contract';
import {
  loadPdfLibrary,
  openPdf,
  type PdfDocument,
  type PdfLibrary,
  type PdfLoadingTask,
} from './pdfLibrary';
import {
  PDF_DECODE_MESSAGE,
  PDF_PASSWORD_MESSAGE,
  pageDecodeMessage,
  RichFileParseError,
  textLayerMissingMessage,
} from './richFileParseError';

export const OPENING_MESSAGE = 'PDF を開いています…';
export const pageProgressMessage = (page: number, pages: number) => `${page} / ${pages} ページ`;
export const pageHeader = (page: number) => `━━━ Page ${page} ━━━`;

export type ProgressListener = (fraction: number, message: string) => void;

export interface PdfTextOptions {
  readonly onProgress?: ProgressListener;
  readonly signal?: AbortSignal;
  /** The library; tests hand in the build that runs outside a window. */
  readonly loadLibrary?: () => Promise<PdfLibrary>;
}

type TextItemLike = object & { readonly str?: unknown };

/** A page's text from its items in the library's order. */
export function joinPageText(items: readonly TextItemLike[]): string {
  return items
    .map((item) => ('str' in item && typeof item.str === 'string' ? item.str : ''))
    .join(' ')
    .replace(/\s+\n/g, '\n')
    .trim();
}

interface TextStreamPage {
  streamTextContent(): ReadableStream<{ items: readonly TextItemLike[] }>;
}

/**
 * A page's text items, read from the library's stream by hand: the web engine's
 * streams cannot be iterated with `for await`, which the library's own
 * collecting call relies on.
 */
export async function readTextItems(page: TextStreamPage): Promise<TextItemLike[]> {
  const reader = page.streamTextContent().getReader();
  const items: TextItemLike[] = [];
  try {
    for (;;) {
      const chunk = await reader.read();
      if (chunk.done) return items;
      items.push(...chunk.value.items);
    }
  } finally {
    reader.releaseLock();
  }
}

const hasVisibleText = (text: string) => /\S/.test(text);

export function cancellationOf(signal: AbortSignal): ComparisonWorkerCancelledError {
  const reason: unknown = signal.reason;
  return new ComparisonWorkerCancelledError(isCancellationReason(reason) ? reason : 'superseded');
}

function throwIfAborted(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw cancellationOf(signal);
}

const isPasswordError = (error: unknown) =>
  error instanceof Error && error.name === 'PasswordException';

export async function extractPdfText(file: Blob, options: PdfTextOptions = {}): Promise<string> {
  const { onProgress, signal } = options;
  throwIfAborted(signal);
  const library = await (options.loadLibrary ?? loadPdfLibrary)();
  throwIfAborted(signal);
  onProgress?.(0, OPENING_MESSAGE);
  const data = new Uint8Array(await file.arrayBuffer());
  throwIfAborted(signal);

  const task: PdfLoadingTask = openPdf(library, data);
  const destroyOnAbort = () => void task.destroy().catch(() => undefined);
  signal?.addEventListener('abort', destroyOnAbort, { once: true });
  let text: string;
  try {
    text = await readPages(task, options);
  } catch (error) {
    signal?.removeEventListener('abort', destroyOnAbort);
    // The first failure is the one reported; letting go of the document still happens.
    await task.destroy().catch(() => undefined);
    throw error;
  }
  signal?.removeEventListener('abort', destroyOnAbort);
  await task.destroy();
  return text;
}

const PAGES_AHEAD = 4;

/** One page's text; the page's resources are let go whether or not it succeeded. */
async function pageText(document: PdfDocument, k: number, signal?: AbortSignal): Promise<string> {
  let page;
  try {
    page = await document.getPage(k);
    throwIfAborted(signal);
    return joinPageText(await readTextItems(page));
  } finally {
    page?.cleanup();
  }
}

async function readPages(task: PdfLoadingTask, { onProgress, signal }: PdfTextOptions) {
  let document;
  try {
    document = await task.promise;
  } catch (error) {
    throwIfAborted(signal);
    if (isPasswordError(error)) {
      throw new RichFileParseError('PDF_PASSWORD_REQUIRED', PDF_PASSWORD_MESSAGE);
    }
    throw new RichFileParseError('PDF_DECODE_FAILED', PDF_DECODE_MESSAGE);
  }
  throwIfAborted(signal);

  const count = document.numPages;
  const blocks: string[] = [];
  const withoutText: number[] = [];
  // A few pages are asked for ahead, so that the library's worker never
  // waits on this thread between pages; they are still taken in order.
  const ahead = new Map<number, Promise<string>>();
  let next = 1;
  for (let k = 1; k <= count; k++) {
    while (next <= count && next < k + PAGES_AHEAD) {
      const asked = pageText(document, next, signal);
      asked.catch(() => undefined);
      ahead.set(next++, asked);
    }
    let text: string;
    try {
      text = await ahead.get(k)!;
    } catch {
      throwIfAborted(signal);
      throw new RichFileParseError('PDF_PAGE_DECODE_FAILED', pageDecodeMessage(k));
    }
    ahead.delete(k);
    throwIfAborted(signal);
    if (!hasVisibleText(text)) withoutText.push(k);
    blocks.push(`${pageHeader(k)}\n${text}`);
    onProgress?.(k / count, pageProgressMessage(k, count));
  }
  if (count === 0 || withoutText.length > 0) {
    throw new RichFileParseError('PDF_TEXT_LAYER_MISSING', textLayerMissingMessage(withoutText));
  }
  return blocks.join('\n\n');
}
