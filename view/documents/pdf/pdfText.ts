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
  /** How many of the library's workers may share a long document; by default from the cores. */
  readonly readers?: number;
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

/** Documents at least this long are read by more than one of the library's workers. */
const SHARED_MIN_PAGES = 24;
/** Each further reader holds its own copy of the bytes, so only smaller files are shared. */
const SHARED_MAX_BYTES = 32 * 1024 * 1024;
const PAGES_AHEAD = 4;

function defaultReaders(): number {
  const cores = globalThis.navigator?.hardwareConcurrency ?? 2;
  return Math.min(3, Math.max(1, Math.floor(cores / 2)));
}

export async function extractPdfText(file: Blob, options: PdfTextOptions = {}): Promise<string> {
  const { signal } = options;
  throwIfAborted(signal);
  const library = await (options.loadLibrary ?? loadPdfLibrary)();
  throwIfAborted(signal);
  options.onProgress?.(0, OPENING_MESSAGE);
  const data = new Uint8Array(await file.arrayBuffer());
  throwIfAborted(signal);

  // Every document opened here, the first and any further readers, is let go at the end.
  const tasks: PdfLoadingTask[] = [];
  const open = (bytes: Uint8Array) => {
    const task = openPdf(library, bytes);
    tasks.push(task);
    return task;
  };
  const destroyAll = () => Promise.all(tasks.map((task) => task.destroy()));
  const destroyOnAbort = () => void destroyAll().catch(() => undefined);
  signal?.addEventListener('abort', destroyOnAbort, { once: true });

  const readers = options.readers ?? defaultReaders();
  // The bytes handed to the library move to its worker; further readers need a copy.
  const spare = readers > 1 && data.byteLength <= SHARED_MAX_BYTES ? data.slice() : null;
  const openMore = async (): Promise<PdfDocument[]> => {
    if (spare === null) return [];
    const more = Array.from({ length: readers - 1 }, (_, i) =>
      open(i === readers - 2 ? spare : spare.slice()).promise.catch(() => null),
    );
    // A further reader that does not open only leaves more pages to the others.
    return (await Promise.all(more)).filter((d): d is PdfDocument => d !== null);
  };

  let text: string;
  try {
    text = await readPages(open(data), openMore, options);
  } catch (error) {
    signal?.removeEventListener('abort', destroyOnAbort);
    // The first failure is the one reported; letting go of the documents still happens.
    await destroyAll().catch(() => undefined);
    throw error;
  }
  signal?.removeEventListener('abort', destroyOnAbort);
  await destroyAll();
  return text;
}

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

async function readPages(
  task: PdfLoadingTask,
  openMore: () => Promise<PdfDocument[]>,
  { onProgress, signal }: PdfTextOptions,
) {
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
  const readers = [document, ...(count >= SHARED_MIN_PAGES ? await openMore() : [])];
  throwIfAborted(signal);
  const blocks: string[] = [];
  const withoutText: number[] = [];
  // Pages are asked for ahead, spread over the readers, so that no worker
  // waits on this thread between pages; they are still taken in order.
  const ahead = new Map<number, Promise<string>>();
  const inFlight = PAGES_AHEAD * readers.length;
  let next = 1;
  for (let k = 1; k <= count; k++) {
    while (next <= count && next < k + inFlight) {
      const asked = pageText(readers[(next - 1) % readers.length]!, next, signal);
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
