import { utils, write } from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { diffTextPlain } from '../../text/plainDiff';
import { parseWorkbook } from '../spreadsheet/xlsxParse';
import {
  compareFolders,
  folderProgressPercent,
  lineCountOfBytes,
  sameBytes,
} from './folderCompare';
import { folderCompareJob } from './folderCompareJob';
import { readFolderCompareResult } from './folderCompareEngine';
import { folderOutline, listedEntries, sidePreview } from './folderPresentation';
import { readFolderSide, type PickedFile, type SourceReader } from './readFolderSide';
import type { FolderFileEntry } from './folderTypes';

const entry = (name: string, content: string): FolderFileEntry => ({
  name,
  path: name,
  source: content,
  size: content.length * 2,
});
/** A picked file, read by the comparison itself. */
const fileEntry = (name: string, bytes: string | Uint8Array<ArrayBuffer>): FolderFileEntry => {
  const source = new Blob([bytes]);
  return { name, path: name, source, size: source.size };
};
/** A picked file that changed or went after it was picked. */
const goneEntry = (name: string): FolderFileEntry => ({
  name,
  path: name,
  source: Object.assign(new Blob(['x']), {
    arrayBuffer: () => Promise.reject(new DOMException('gone', 'NotFoundError')),
  }),
  size: 1,
});
const picked = (relativePath: string, content: string): PickedFile => ({
  file: new Blob([content]),
  relativePath,
  name: relativePath.split('/').pop()!,
});
const sized = (relativePath: string, size: number): PickedFile => ({
  file: { size, arrayBuffer: async () => new ArrayBuffer(0) } as unknown as Blob,
  relativePath,
  name: relativePath,
});
const never = new AbortController().signal;
const plainText: SourceReader = (file) => file.text();

describe('comparing two folders', () => {
  it('counts line-ending-only and final-break-only differences as the same', async () => {
    const { entries: result } = await compareFolders(
      [
        entry('a/crlf.txt', 'x\r\ny\r\n'),
        entry('a/eof.txt', 'x\ny\n'),
        entry('a/c.txt', '1\n2\n3\n'),
      ],
      [
        entry('b/crlf.txt', 'x\ny\n'),
        entry('b/eof.txt', 'x\ny'),
        entry('b/c.txt', '1\n2\nthree\n'),
      ],
    );
    expect(result.map((e) => [e.name, e.status])).toEqual([
      ['c.txt', 'different'],
      ['crlf.txt', 'same'],
      ['eof.txt', 'same'],
    ]);
    expect(result[0]!.previewStart).toEqual({ left: 3, right: 3 });
    expect(result[1]!.previewStart).toEqual({ left: 1, right: 1 });
  });

  it('pairs by the path below the picked folder and orders by status, then name', async () => {
    const { entries: result } = await compareFolders(
      [entry('L/z.txt', 'z'), entry('L/sub/b.txt', 'b'), entry('L/only-left.txt', '')],
      [entry('R/sub/b.txt', 'b'), entry('R/z.txt', 'Z'), entry('R/new.txt', 'n')],
    );
    expect(result.map((e) => [e.name, e.status])).toEqual([
      ['z.txt', 'different'],
      ['only-left.txt', 'left-only'],
      ['new.txt', 'right-only'],
      ['sub/b.txt', 'same'],
    ]);
  });

  it('reports progress per path and none of a division by zero for empty sides', async () => {
    const seen: [number, number][] = [];
    expect(await compareFolders([], [], { onProgress: (d, t) => void seen.push([d, t]) })).toEqual({
      entries: [],
      unreadable: { left: [], right: [] },
    });
    expect(seen).toEqual([[0, 0]]);
    expect(folderProgressPercent(0, 0)).toBe(0);
    expect(folderProgressPercent(3, 3)).toBe(99);
  });

  it('compares workbooks by their documents, line by line', async () => {
    const book = (value: string) => {
      const b = utils.book_new();
      utils.book_append_sheet(b, utils.aoa_to_sheet([[value]]), 'S');
      return parseWorkbook(
        new Uint8Array(write(b, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer),
      );
    };
    const {
      entries: [row],
    } = await compareFolders([entry('a/x.xlsx', book('1'))], [entry('b/x.xlsx', book('2'))]);
    expect(row).toMatchObject({ status: 'different', stats: { modified: 1, total: 1 } });
  });

  it('checks its payload and its result at the boundary', () => {
    expect(() => folderCompareJob.readPayload([])).toThrow(
      'フォルダ比較payloadはobjectである必要があります',
    );
    expect(() =>
      folderCompareJob.readPayload({ leftFiles: [{ name: 'a' }], rightFiles: [] }),
    ).toThrow('フォルダ比較payloadの形式が正しくありません');
    expect(() => readFolderCompareResult({})).toThrow('folder compare result is malformed');
    expect(() =>
      readFolderCompareResult({
        entries: [{ name: 'a', status: 'other' }],
        unreadable: { left: [], right: [] },
      }),
    ).toThrow('folder compare entry is malformed');
  });
});

describe('reading a side', () => {
  it('skips listed binary extensions even when they hold text, and reads the rest', async () => {
    const side = await readFolderSide(
      [picked('d/notes.PNG', 'text'), picked('d/b.txt', 'b'), picked('d/a.bin', 'x')],
      never,
      plainText,
    );
    expect(side.skips).toEqual([{ path: 'd/notes.PNG', reason: 'binary' }]);
    expect(side.entries.map((e) => e.name)).toEqual(['d/a.bin', 'd/b.txt']);
    expect(side.name).toBe('d');
  });

  it('accepts exactly 20 MiB and checks the total against accepted files only', async () => {
    const MiB = 1024 * 1024;
    const side = await readFolderSide(
      [
        sized('d/exact', 20 * MiB),
        sized('d/over', 20 * MiB + 1),
        ...Array.from({ length: 24 }, (_, i) => sized(`d/f${i}`, 20 * MiB)),
      ],
      never,
      async () => '',
    );
    expect(side.skips[0]).toEqual({ path: 'd/over', reason: 'file-too-large' });
    // 25 files of 20 MiB = 500 MiB fit; nothing more would.
    expect(side.entries).toHaveLength(25);
    const full = await readFolderSide(
      [...Array.from({ length: 25 }, (_, i) => sized(`d/f${i}`, 20 * MiB)), sized('d/one-more', 1)],
      never,
      async () => '',
    );
    expect(full.skips).toEqual([{ path: 'd/one-more', reason: 'folder-too-large' }]);
  });

  it('cuts at 5,000 files, every later file "too-many-files" even a binary one', async () => {
    const files = Array.from({ length: 5000 }, (_, i) => sized(`d/${i}.txt`, 1));
    const side = await readFolderSide(
      [...files, sized('d/late.png', 1), sized('d/late.txt', 1)],
      never,
      async () => 'x',
    );
    expect(side.entries).toHaveLength(5000);
    expect(side.skips).toEqual([
      { path: 'd/late.png', reason: 'too-many-files' },
      { path: 'd/late.txt', reason: 'too-many-files' },
    ]);
  });

  it('records a file that cannot be converted as "parse-failed" and stops on cancellation', async () => {
    const side = await readFolderSide(
      [picked('d/broken.pdf', 'x'), picked('d/ok.txt', 'y')],
      never,
      async (_f, path) => {
        if (path.endsWith('.pdf')) throw new Error('no text layer');
        return 'y';
      },
    );
    expect(side.skips).toEqual([{ path: 'd/broken.pdf', reason: 'parse-failed' }]);
    const controller = new AbortController();
    controller.abort('user');
    await expect(
      readFolderSide([picked('d/a', 'a')], controller.signal, plainText),
    ).rejects.toMatchObject({
      reason: 'user',
    });
  });

  it('names an empty side "フォルダ"', async () => {
    expect((await readFolderSide([], never, plainText)).name).toBe('フォルダ');
  });
});

describe('what the folder view shows', () => {
  const lines = (n: number) =>
    Array.from({ length: n }, (_, i) => `line ${i + 1}`).join('\n') + '\n';

  it.each([
    [3, 120, '1-28 / 120 行'],
    [100, 120, '96-120 / 120 行'],
  ])('previews a first difference at line %i of %i as %s', (start, n, range) => {
    expect(sidePreview(lines(n), 'left', start)).toMatchObject({
      kind: 'text',
      range,
      truncated: true,
    });
  });

  it('says which side lacks the file and cuts long previews at 3,200 characters', () => {
    expect(sidePreview(undefined, 'right', 1)).toEqual({
      kind: 'absent',
      message: '右側には存在しません。',
    });
    const long = sidePreview('x'.repeat(5000), 'left', 1);
    expect(long.kind === 'text' && long.text.endsWith('\n…') && long.text.length === 3202).toBe(
      true,
    );
  });

  it('lists nothing for a filter and search that match nothing, and groups the outline by folders', async () => {
    const { entries: result } = await compareFolders(
      [entry('a/src/x.ts', '1'), entry('a/y.ts', '1')],
      [entry('b/src/x.ts', '2'), entry('b/y.ts', '1')],
    );
    expect(listedEntries(result, 'same', 'zzz')).toEqual([]);
    const outline = folderOutline(result, {
      left: [{ path: 'a/img.png', reason: 'binary' }],
      right: [],
    });
    expect(outline.map((n) => n.id)).toEqual(['group:src', 'file:y.ts', 'group:a']);
    expect(outline[0]!.children!.map((n) => n.id)).toEqual(['file:src/x.ts']);
    expect(outline[2]!.children![0]).toMatchObject({
      detail: '左 · バイナリ',
      availability: 'unchecked',
      navigable: false,
    });
  });
});

describe('identical files', () => {
  it.each(['', 'a', 'a\n', 'a\r\nb', 'a\rb\r', 'a\n\nb\n\n', '\r\n\r\n'])(
    'count the lines the line comparison counts for %j, without aligning them',
    async (text) => {
      const {
        entries: [row],
      } = await compareFolders([fileEntry('a/x', text)], [fileEntry('b/x', text)]);
      expect(row).toMatchObject({ status: 'same', previewStart: { left: 1, right: 1 } });
      expect(row!.stats).toEqual(diffTextPlain(text, text, false).stats);
    },
  );
});

describe('files read by the comparison', () => {
  const utf8 = (text: string) => new TextEncoder().encode(text);

  it('decodes files whose bytes differ as the intake does, and calls them the same only when nothing but line endings, the mark or the encoding differs', async () => {
    const { entries } = await compareFolders(
      [
        fileEntry('a/bom.txt', new Uint8Array([0xef, 0xbb, 0xbf, ...utf8('行\n')])),
        fileEntry('a/crlf.txt', 'x\r\ny\r\n'),
        fileEntry('a/bad.txt', new Uint8Array([0x61, 0xff, 0x0a])),
        fileEntry('a/bad-crlf.txt', new Uint8Array([0x61, 0xff, 0x0d, 0x0a])),
        fileEntry('a/doc.docx', 'same text'),
        fileEntry('a/sjis.txt', new Uint8Array([0x93, 0xfa, 0x95, 0x74, 0x0a])),
      ],
      [
        fileEntry('b/bom.txt', utf8('行\n')),
        fileEntry('b/crlf.txt', 'x\ny\n'),
        fileEntry('b/bad.txt', new Uint8Array([0x61, 0xfe, 0x0a])),
        fileEntry('b/bad-crlf.txt', new Uint8Array([0x61, 0xff, 0x0a])),
        entry('b/doc.docx', 'same text'),
        fileEntry('b/sjis.txt', utf8('日付\n')),
      ],
    );
    expect(entries.map((e) => [e.name, e.status])).toEqual([
      // 61 ff 0a and 61 fe 0a both decode to "a\ufffd": their bytes differ.
      ['bad-crlf.txt', 'different'],
      ['bad.txt', 'different'],
      ['bom.txt', 'same'],
      ['crlf.txt', 'same'],
      ['doc.docx', 'same'],
      // Shift_JIS against UTF-8 of the same text: the texts are equal.
      ['sjis.txt', 'same'],
    ]);
  });

  it('shows a Shift_JIS file in its own characters', async () => {
    const { folderFileText } = await import('./folderCompare');
    const sjis = new Blob([new Uint8Array([0x93, 0xfa, 0x95, 0x74, 0x0a])]);
    expect(await folderFileText(sjis)).toBe('日付\n');
  });

  it('leaves out a file that changed or went since it was picked, on its side only', async () => {
    const result = await compareFolders(
      [goneEntry('a/changed.txt'), fileEntry('a/both-gone.txt', 'x'), fileEntry('a/ok.txt', '1')],
      [fileEntry('b/changed.txt', 'new'), goneEntry('b/both-gone.txt'), fileEntry('b/ok.txt', '2')],
    );
    expect(result.entries.map((e) => [e.name, e.status])).toEqual([
      ['ok.txt', 'different'],
      ['both-gone.txt', 'left-only'],
      ['changed.txt', 'right-only'],
    ]);
    expect(result.unreadable).toEqual({
      left: [{ path: 'a/changed.txt', reason: 'unreadable' }],
      right: [{ path: 'b/both-gone.txt', reason: 'unreadable' }],
    });
  });

  it('stops when the job is cancelled', async () => {
    let asked = 0;
    await expect(
      compareFolders(
        [fileEntry('a/x', '1'), fileEntry('a/y', '1')],
        [fileEntry('b/x', '2'), fileEntry('b/y', '2')],
        {
          isCancelled: () => ++asked > 1,
        },
      ),
    ).rejects.toThrow('フォルダ比較は取り消されました');
  });

  it.each([
    ['', 0],
    ['a', 1],
    ['a\r\nb\rc\n', 3],
    ['\r\r\n\n', 3],
    ['é\nあ', 2],
  ])('counts the lines of %j from its bytes as from its text (%i)', (text, n) => {
    expect(lineCountOfBytes(utf8(text))).toBe(n);
  });

  it('compares bytes at any offset and length', () => {
    const a = utf8('0123456789abcdefg');
    const b = a.slice();
    expect(sameBytes(a, b)).toBe(true);
    for (const at of [0, 3, 4, 16]) {
      const c = b.slice();
      c[at] = 0x21;
      expect(sameBytes(a, c)).toBe(false);
    }
    expect(sameBytes(a.subarray(1), b.subarray(1))).toBe(true);
    expect(sameBytes(a.subarray(1, 9), b.subarray(2, 10))).toBe(false);
  });
});

describe('byte pairs against cmp and GNU diff', () => {
  const mib = 1024 * 1024;
  const withAt = (at: number, piece: number[]) => {
    const out = new Uint8Array(at + piece.length + 5).fill(0x61);
    for (let k = 1000; k < at; k += 1000) out[k] = 0x0a;
    out.set(piece, at);
    out.set(new TextEncoder().encode('\nend\n'), at + piece.length);
    return out;
  };
  const b = (...values: (number | string)[]) =>
    Uint8Array.from(
      values.flatMap((v) => (typeof v === 'string' ? [...new TextEncoder().encode(v)] : [v])),
    );
  const utf16le = (text: string) => {
    const out = new Uint8Array(2 + text.length * 2);
    out.set([0xff, 0xfe]);
    for (let i = 0; i < text.length; i++) {
      out[2 + 2 * i] = text.charCodeAt(i) & 0xff;
      out[3 + 2 * i] = text.charCodeAt(i) >> 8;
    }
    return out;
  };
  // [name, left, right, lines cut where diff cuts them]
  const pairs: [string, Uint8Array, Uint8Array, boolean][] = [
    ['lone invalid bytes', b(0xb1, 0x0a), b(0xb2, 0x0a), true],
    ['the same invalid byte', b(0xb1, 0x0a), b(0xb1, 0x0a), true],
    ['invalid UTF-8 inside text', b('ok\nab', 0xff, 'cd\n'), b('ok\nab', 0xfe, 'cd\n'), true],
    ['Latin-1', b(0x63, 0x61, 0x66, 0xe9, 0x0a), b(0x63, 0x61, 0x66, 0xe8, 0x0a), true],
    ['Shift_JIS', b(0x93, 0xfa, 0x95, 0x74, 0x0a), b(0x8c, 0x8e, 0x95, 0x74, 0x0a), true],
    ['EUC-JP', b(0xc6, 0xfc, 0xc9, 0xd5, 0x0a), b(0xb7, 0xee, 0xc9, 0xd5, 0x0a), true],
    [
      'CR LF around invalid bytes',
      b(0x78, 13, 10, 0xb1, 13, 10),
      b(0x78, 13, 10, 0xb2, 13, 10),
      true,
    ],
    ['invalid bytes, then only the line ending differs', b(0xff, 13, 10), b(0xff, 10), false],
    ['UTF-16 LE, lone surrogates', utf16le('a\ud800\n'), utf16le('a\ud801\n'), false],
    [
      'UTF-8 split at 1 MiB',
      withAt(mib - 1, [0xe6, 0x97, 0xa5]),
      withAt(mib - 1, [0xe6, 0x97, 0xa6]),
      true,
    ],
    [
      'Shift_JIS split at 1 MiB',
      withAt(mib - 1, [0x93, 0xfa]),
      withAt(mib - 1, [0x93, 0xfb]),
      true,
    ],
    ['UTF-16 LE', utf16le('a\nb\n'), utf16le('a\nc\n'), false],
    ['UTF-16 LE, same', utf16le('a\n'), utf16le('a\n'), false],
  ];
  it.each(pairs)('%s', async (_name, left, right, text) => {
    const { execFileSync, spawnSync } = await import('node:child_process');
    const { mkdtempSync, writeFileSync, rmSync } = await import('node:fs');
    const { tmpdir } = await import('node:os');
    const { join } = await import('node:path');
    const dir = mkdtempSync(join(tmpdir(), 'kelvorin-folder-bytes-'));
    try {
      const l = join(dir, 'left');
      const r = join(dir, 'right');
      writeFileSync(l, left);
      writeFileSync(r, right);
      const cmpSame = spawnSync('cmp', ['-s', l, r]).status === 0;
      const {
        entries: [row],
      } = await compareFolders(
        [fileEntry('a/f', new Uint8Array(left))],
        [fileEntry('b/f', new Uint8Array(right))],
      );
      expect(row!.status).toBe(cmpSame ? 'same' : 'different');
      if (text) {
        let out = '';
        try {
          out = execFileSync('diff', ['-a', '--minimal', l, r], { maxBuffer: 64 * mib }).toString(
            'latin1',
          );
        } catch (error) {
          out = (error as { stdout: Buffer }).stdout.toString('latin1');
        }
        const lines = out.split('\n');
        const stats = row!.stats!;
        expect(stats.removed + stats.modified).toBe(lines.filter((x) => x.startsWith('< ')).length);
        expect(stats.added + stats.modified).toBe(lines.filter((x) => x.startsWith('> ')).length);
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
