import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it } from 'vitest';
import { ComparisonWorkerCancelledError } from '../../contract';
import { pagesPdf } from './generatedPdfs';
import type { PdfLibrary } from './pdfLibrary';
import { extractPdfText, joinPageText } from './pdfText';
import { RichFileParseError } from './richFileParseError';

// The build of the library that runs outside a window, with its parser in-process.
const legacy = () => import('pdfjs-dist/legacy/build/pdf.mjs') as unknown as Promise<PdfLibrary>;

const fixture = (name: string) =>
  new Blob([readFileSync(new URL(`./fixtures/${name}`, import.meta.url))]);

interface Spy {
  destroyed: number;
}

/** The real library with one step replaced, and a count of the documents it let go. */
function wrapped(
  spy: Spy,
  change: {
    getPage?: (k: number, real: () => Promise<unknown>) => Promise<unknown>;
    numPages?: number;
    destroy?: () => Promise<void>;
  },
): () => Promise<PdfLibrary> {
  return async () => {
    const real = await legacy();
    return {
      getDocument: (params: Parameters<PdfLibrary['getDocument']>[0]) => {
        const task = real.getDocument(params);
        const promise = task.promise.then((doc) => ({
          numPages: change.numPages ?? doc.numPages,
          getPage: (k: number) =>
            change.getPage ? change.getPage(k, () => doc.getPage(k)) : doc.getPage(k),
        }));
        return {
          promise,
          destroy: async () => {
            spy.destroyed++;
            await task.destroy();
            if (change.destroy) await change.destroy();
          },
        };
      },
    } as unknown as PdfLibrary;
  };
}

async function failure(run: Promise<unknown>): Promise<unknown> {
  try {
    await run;
  } catch (error) {
    return error;
  }
  throw new Error('expected a failure');
}

describe('extractPdfText', () => {
  it('reads a LibreOffice PDF into page blocks with progress texts', async () => {
    const progress: [number, string][] = [];
    const text = await extractPdfText(fixture('twoPages.pdf'), {
      loadLibrary: legacy,
      onProgress: (fraction, message) => progress.push([fraction, message]),
    });
    expect(text).toBe(
      '━━━ Page 1 ━━━\n営業時間のお知らせ\nOpening hours: 10:00 to 18:00\n\n' +
        '━━━ Page 2 ━━━\nSecond page text\n定休日：毎週月曜日',
    );
    expect(progress).toEqual([
      [0, 'PDF を開いています…'],
      [0.5, '1 / 2 ページ'],
      [1, '2 / 2 ページ'],
    ]);
  });

  it.each([
    [
      'password.pdf',
      'PDF_PASSWORD_REQUIRED',
      '暗号化PDFはパスワード入力に未対応のため未検査です。',
    ],
    [
      'scannedSecondPage.pdf',
      'PDF_TEXT_LAYER_MISSING',
      'PDFの2ページ目に抽出可能なテキスト層がありません。OCRが必要なため文書全体は未検査です。',
    ],
  ])('refuses %s with %s', async (name, code, message) => {
    const spy = { destroyed: 0 };
    const error = await failure(extractPdfText(fixture(name), { loadLibrary: wrapped(spy, {}) }));
    expect(error).toBeInstanceOf(RichFileParseError);
    expect(error).toMatchObject({ code, message });
    expect(spy.destroyed).toBe(1);
  });

  it.each([
    ['bytes that are no PDF', new Blob(['not a pdf at all'])],
    ['a truncated PDF', fixture('twoPages.pdf').slice(0, 4000)],
  ])('refuses %s as undecodable', async (_, blob) => {
    const error = await failure(extractPdfText(blob, { loadLibrary: legacy }));
    expect(error).toMatchObject({
      code: 'PDF_DECODE_FAILED',
      message: 'PDFをデコードできなかったため未検査です。ファイルが破損している可能性があります。',
    });
  });

  it('names the page that failed and still lets the document go', async () => {
    const spy = { destroyed: 0 };
    const error = await failure(
      extractPdfText(fixture('threePages.pdf'), {
        loadLibrary: wrapped(spy, {
          getPage: (k, real) => (k === 2 ? Promise.reject(new Error('bad page')) : real()),
        }),
      }),
    );
    expect(error).toMatchObject({
      code: 'PDF_PAGE_DECODE_FAILED',
      message: 'PDFの2ページ目を解析できなかったため文書全体は未検査です。',
    });
    expect(spy.destroyed).toBe(1);
  });

  it('says a document without pages has no text layer', async () => {
    const error = await failure(
      extractPdfText(fixture('twoPages.pdf'), {
        loadLibrary: wrapped({ destroyed: 0 }, { numPages: 0 }),
      }),
    );
    expect(error).toMatchObject({
      code: 'PDF_TEXT_LAYER_MISSING',
      message: '抽出可能なテキスト層がありません。OCRが必要なため文書全体は未検査です。',
    });
  });

  it('raises a failure to let go only when nothing failed before', async () => {
    const destroy = () => Promise.reject(new Error('destroy failed'));
    const ok = await failure(
      extractPdfText(fixture('twoPages.pdf'), {
        loadLibrary: wrapped({ destroyed: 0 }, { destroy }),
      }),
    );
    expect(ok).toMatchObject({ message: 'destroy failed' });
    const earlier = await failure(
      extractPdfText(fixture('scannedSecondPage.pdf'), {
        loadLibrary: wrapped({ destroyed: 0 }, { destroy }),
      }),
    );
    expect(earlier).toMatchObject({ code: 'PDF_TEXT_LAYER_MISSING' });
  });

  it.each([
    ['user', 'user'],
    ['timeout', 'timeout'],
    ['something else', 'superseded'],
  ])('stops when cancelled with %s, as %s', async (reason, expected) => {
    const spy = { destroyed: 0 };
    const controller = new AbortController();
    const error = await failure(
      extractPdfText(fixture('fivePages.pdf'), {
        loadLibrary: wrapped(spy, {}),
        signal: controller.signal,
        onProgress: (fraction) => {
          if (fraction > 0) controller.abort(reason);
        },
      }),
    );
    expect(error).toBeInstanceOf(ComparisonWorkerCancelledError);
    expect(error).toMatchObject({ reason: expected });
    expect(spy.destroyed).toBeGreaterThanOrEqual(1);
  });

  it('does not open anything when cancelled before the start', async () => {
    const controller = new AbortController();
    controller.abort('shutdown');
    const error = await failure(
      extractPdfText(fixture('twoPages.pdf'), { loadLibrary: legacy, signal: controller.signal }),
    );
    expect(error).toMatchObject({ reason: 'shutdown' });
  });
});

describe('extractPdfText on a long document', () => {
  const texts = Array.from({ length: 30 }, (_, i) => `Page number ${i + 1} of the long one`);
  const long = () => new Blob([pagesPdf(texts)]);
  const expected = texts.map((t, i) => `━━━ Page ${i + 1} ━━━\n${t}`).join('\n\n');

  it('reads the same text with three readers as with one, in page order, and lets all go', async () => {
    const spy = { destroyed: 0 };
    const progress: number[] = [];
    const text = await extractPdfText(long(), {
      loadLibrary: wrapped(spy, {}),
      readers: 3,
      onProgress: (fraction) => progress.push(fraction),
    });
    expect(text).toBe(expected);
    expect(await extractPdfText(long(), { loadLibrary: legacy, readers: 1 })).toBe(expected);
    expect(spy.destroyed).toBe(3);
    expect(progress).toEqual([0, ...texts.map((_, i) => (i + 1) / 30)]);
  });

  it('names the failing page when several readers share the work', async () => {
    const spy = { destroyed: 0 };
    const error = await failure(
      extractPdfText(long(), {
        readers: 3,
        loadLibrary: wrapped(spy, {
          getPage: (k, real) => (k === 17 ? Promise.reject(new Error('bad page')) : real()),
        }),
      }),
    );
    expect(error).toMatchObject({
      code: 'PDF_PAGE_DECODE_FAILED',
      message: expect.stringContaining('17ページ目'),
    });
    expect(spy.destroyed).toBe(3);
  });
});

describe('joinPageText', () => {
  /** An upright item of a 10-point font at (x, y), 5 points wide a character. */
  const at = (str: string, x: number, y: number, hasEOL = false, size = 10) => ({
    str,
    hasEOL,
    transform: [size, 0, 0, size, x, y],
    width: str.length * size * 0.5,
    height: size,
  });

  it.each([
    ['items side by side join directly', [at('Hel', 0, 700), at('lo', 15, 700)], 'Hello'],
    ['a gap between items is a space', [at('two', 0, 700), at('words', 20, 700)], 'two words'],
    [
      'a marked line end breaks the line',
      [at('end', 0, 700, true), at('next', 15, 700)],
      'end\nnext',
    ],
    ['a new baseline breaks the line', [at('one', 0, 700), at('two', 0, 688)], 'one\ntwo'],
    [
      'a superscript stays on its line',
      [at('40 m', 0, 700), at('2', 20, 704, false, 6), at(' each', 23, 700)],
      '40 m2 each',
    ],
    [
      'the line end as an empty item of its own',
      [at('first', 0, 700), at('', 25, 700, true), at('second', 0, 686)],
      'first\nsecond',
    ],
    [
      'blank and white-space lines are left out, line ends trimmed',
      [at('  a  ', 0, 700, true), at('', 0, 686, true), at(' \t', 0, 672, true), at('b', 0, 658)],
      'a\nb',
    ],
    ['items without a place are separate words', [{ str: 'a' }, {}, { str: 'b' }], 'a b'],
    ['nothing at all', [{ str: ' ' }, { str: '' }], ''],
  ])('%s', (_, items, expected) => {
    expect(joinPageText(items)).toBe(expected);
  });
});

describe('PDF text lines against pdftotext', () => {
  const dir = mkdtempSync(join(tmpdir(), 'pdf-lines-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));
  const path = (name: string) => fileURLToPath(new URL(`./fixtures/${name}`, import.meta.url));

  /** The pages' lines as the page lays them out, by poppler: spaces collapsed, blank lines out. */
  const pdftotextPages = (name: string) =>
    execFileSync('pdftotext', ['-layout', '-enc', 'UTF-8', path(name), '-'], { encoding: 'utf8' })
      .split('\f')
      .slice(0, -1)
      .map((page) =>
        page
          .split('\n')
          .map((line) => line.replace(/\s+/gu, ' ').trim())
          .filter((line) => line !== ''),
      );
  const ourPages = (text: string) =>
    text
      .split(/\n*━━━ Page \d+ ━━━\n/u)
      .slice(1)
      .map((page) => page.split('\n'));

  it.each(['lines.pdf', 'linesChanged.pdf', 'twoPages.pdf', 'threePages.pdf'])(
    'reads %s in the lines pdftotext finds',
    async (name) => {
      const text = await extractPdfText(fixture(name), { loadLibrary: legacy });
      expect(ourPages(text).map((p) => p.map((l) => l.replace(/\s+/gu, ' ')))).toEqual(
        pdftotextPages(name),
      );
    },
  );

  it('marks the line of a changed word, not its page, as GNU diff finds it', async () => {
    const left = await extractPdfText(fixture('lines.pdf'), { loadLibrary: legacy });
    const right = await extractPdfText(fixture('linesChanged.pdf'), { loadLibrary: legacy });
    writeFileSync(join(dir, 'left.txt'), `${left}\n`);
    writeFileSync(join(dir, 'right.txt'), `${right}\n`);
    const result = spawnSync('diff', [join(dir, 'left.txt'), join(dir, 'right.txt')], {
      encoding: 'utf8',
    });
    expect(result.status).toBe(1);
    // A cell of the table on page 1 and a word on page 2: their two lines, and no page.
    expect(result.stdout.split('\n').filter((l) => /^[<>] /u.test(l))).toEqual([
      '< 東京 1,200 112%',
      '> 東京 1,250 112%',
      '< Second page, second line with a word to change.',
      '> Second page, second line with a word we changed.',
    ]);
  });
});
