// A PDF's text: one block per page, each opened by a header line, so that
// page boundaries are visible in the diff, and within a page one line per
// line of the page, so that a changed word marks its line. A page without text makes the whole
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

/** A text item as the library gives it; only the string is certain to be there. */
type TextItemLike = object & {
  readonly str?: unknown;
  readonly hasEOL?: unknown;
  readonly transform?: unknown;
  readonly width?: unknown;
  readonly height?: unknown;
};

interface Placed {
  readonly text: string;
  readonly endsLine: boolean;
  /** Baseline position, start and end along the line, and font size; null when unknown. */
  readonly at: {
    readonly x: number;
    readonly y: number;
    readonly end: number;
    readonly size: number;
  } | null;
}

function placed(item: TextItemLike): Placed {
  const text = 'str' in item && typeof item.str === 'string' ? item.str : '';
  const endsLine = 'hasEOL' in item && item.hasEOL === true;
  const t = 'transform' in item ? item.transform : undefined;
  if (!Array.isArray(t) || t.length < 6 || !t.every((n) => typeof n === 'number')) {
    return { text, endsLine, at: null };
  }
  const [a, b, c, d, x, y] = t as number[];
  const width = 'width' in item && typeof item.width === 'number' ? item.width : 0;
  const height = 'height' in item && typeof item.height === 'number' ? item.height : 0;
  // Along the line for upright text; the line of rotated text has no one baseline here.
  if (Math.abs(b!) > 1e-6 || Math.abs(c!) > 1e-6) return { text, endsLine, at: null };
  const size = Math.max(Math.abs(d!), Math.abs(a!), height);
  return { text, endsLine, at: { x: x!, y: y!, end: x! + width, size } };
}

/**
 * Two items sit on one line when their heights overlap by at least half the
 * smaller font, so that a superscript or subscript stays on its line while
 * the next line, however tight the leading, does not.
 */
function onOneLine(a: NonNullable<Placed['at']>, b: NonNullable<Placed['at']>): boolean {
  const overlap = Math.min(a.y + a.size, b.y + b.size) - Math.max(a.y, b.y);
  return overlap >= 0.5 * Math.min(a.size, b.size);
}

/** A gap wider than this share of the font separates words, as text extraction tools count it. */
const WORD_GAP = 0.1;

/**
 * A page's text from its items in the library's order, as lines as the page
 * shows them: a line ends where the text layer marks a line end or where the
 * next item starts on another baseline (below or above the last one's height). Items on one line join directly, with
 * one space where the page leaves a gap between them; each line loses the
 * white space at its ends, and empty lines are left out.
 */
export function joinPageText(items: readonly TextItemLike[]): string {
  const lines: string[] = [];
  let line = '';
  let last: Placed['at'] = null;
  const endLine = () => {
    const text = line.replace(/\s+\n/g, '\n').trim();
    if (text !== '') lines.push(text);
    line = '';
    last = null;
  };
  for (const item of items) {
    const { text, endsLine, at } = placed(item);
    if (text !== '') {
      if (line !== '') {
        const size = last !== null && at !== null ? Math.min(last.size, at.size) : 0;
        if (last !== null && at !== null && !onOneLine(last, at)) {
          endLine();
        } else if (
          // Items without a place on the page are taken as separate words.
          (last === null || at === null || at.x - last.end > WORD_GAP * size) &&
          !/\s$/u.test(line) &&
          !/^\s/u.test(text)
        ) {
          line += ' ';
        }
      }
      line += text;
      if (at !== null) last = at;
    }
    if (endsLine) endLine();
  }
  endLine();
  return lines.join('\n');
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
