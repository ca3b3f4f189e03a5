import { describe, expect, it, vi } from 'vitest';
import { readInputFile } from './fileReading';
import type { LoadedFile } from './inputActions';
import { SlotIntake, type SlotIntakeHost } from './slotIntake';

const MB = 1024 * 1024;

/** A file that reports a size without holding that many bytes. */
function sized(name: string, size: number, body = 'text'): File {
  const file = new File([body], name, { lastModified: 0 });
  Object.defineProperty(file, 'size', { value: size });
  return file;
}

function host(over: Partial<SlotIntakeHost> = {}) {
  const loaded: LoadedFile[][] = [];
  const errors: [string, string | undefined][] = [];
  const h: SlotIntakeHost = {
    side: 'left',
    canTakePair: () => true,
    confirm: vi.fn(async () => true),
    notifyError: (title, description) => errors.push([title, description]),
    setStatus: vi.fn(),
    setLoading: vi.fn(),
    loadOne: (file) => (loaded.push([file]), true),
    inputsNow: () => [
      { content: '', filename: '' },
      { content: '', filename: '' },
    ],
    loadPair: (pair) => (loaded.push([...pair]), true),
    platform: {
      createObjectUrl: () => 'blob:kelvorin://localhost/1',
      revokeObjectUrl: vi.fn(),
      readDataUrl: async () => 'data:image/png;base64,AA==',
    },
    ...over,
  };
  return { h, loaded, errors, intake: new SlotIntake(h) };
}

describe('a slot receiving files', () => {
  it('refuses three dropped files and reads nothing', async () => {
    const { intake, loaded, errors } = host();
    const files = ['a.txt', 'b.txt', 'c.txt'].map((n) => new File(['x'], n));
    expect(await intake.receive(files)).toBe('refused');
    expect(errors).toEqual([['ファイルは2つまで選んでください', undefined]]);
    expect(loaded).toEqual([]);
  });

  it('refuses two files at once while a recovery is pending', async () => {
    const { intake, errors } = host({ canTakePair: () => false });
    await intake.receive([new File(['x'], 'a.txt'), new File(['y'], 'b.txt')]);
    expect(errors[0]![0]).toBe('ファイルは1つずつ選んでください');
  });

  it('hands two files to the pair loader in the order they came', async () => {
    const { intake, loaded } = host();
    await intake.receive([new File(['second?'], 'z.txt'), new File(['first?'], 'a.txt')]);
    expect(loaded[0]!.map((l) => l.filename)).toEqual(['z.txt', 'a.txt']);
  });

  it('refuses a 6 MB xlsx before reading and a 300 MB video outright', async () => {
    const { intake, errors, h } = host();
    expect(await intake.receive([sized('book.xlsx', 6 * MB)])).toBe('refused');
    expect(await intake.receive([sized('movie.mkv', 300 * MB)])).toBe('refused');
    expect(errors.map((e) => e[0])).toEqual([
      'book.xlsx は大きすぎます (6.0 MB)',
      'movie.mkv は大きすぎます (300.0 MB)',
    ]);
    expect(h.confirm).not.toHaveBeenCalled();
  });

  it('asks before a 15 MB docx and takes a 150 MB video without asking', async () => {
    const confirm = vi.fn(async () => false);
    const { intake, loaded } = host({ confirm });
    expect(await intake.receive([sized('report.docx', 15 * MB)])).toBe('refused');
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(await intake.receive([sized('movie.mp4', 150 * MB)])).toBe('loaded');
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(loaded[0]![0]!.content).toBe('blob:kelvorin://localhost/1');
  });

  it('reports a file with a NUL byte as not readable as text', async () => {
    const { intake, errors } = host();
    await intake.receive([new File([new Uint8Array([0x61, 0x00, 0x62])], 'bin.dat')]);
    expect(errors).toEqual([
      [
        'bin.dat を読み込めませんでした',
        'テキストとして読み込めない形式です。対応するファイルを選んでください。',
      ],
    ]);
  });

  it('gives back the temporary URL when the consumer refuses the file', async () => {
    const { intake, h } = host({ loadOne: () => false });
    expect(await intake.receive([new File(['x'], 'a.mp3')])).toBe('refused');
    expect(h.platform!.revokeObjectUrl).toHaveBeenCalledWith('blob:kelvorin://localhost/1');
  });

  it('lets a newer read supersede a running one', async () => {
    let release: (ok: boolean) => void = () => undefined;
    const confirm = vi.fn(() => new Promise<boolean>((r) => (release = r)));
    const { intake, loaded } = host({ confirm });
    const first = intake.receive([sized('huge.txt', 25 * MB)]);
    const second = intake.receive([new File(['b'], 'b.txt')]);
    release(true);
    expect(await first).toBe('cancelled');
    expect(await second).toBe('loaded');
    expect(loaded.map((l) => l[0]!.filename)).toEqual(['b.txt']);
  });
});

describe('a file that cannot be read', () => {
  it.each([
    [
      'gone since it was picked',
      'NotFoundError',
      'ファイルが見つかりません。移動または削除された可能性があります。',
    ],
    [
      'refused by the system',
      'NotReadableError',
      'ファイルを読み取れません。アクセス権を確認してください。',
    ],
  ])('says in Japanese that it is %s', async (_, name, text) => {
    const file = new File(['x'], 'gone.txt');
    Object.defineProperty(file, 'arrayBuffer', {
      value: () => Promise.reject(new DOMException('The object can not be found here.', name)),
    });
    const { intake, errors } = host();
    expect(await intake.receive([file])).toBe('failed');
    expect(errors).toEqual([['gone.txt を読み込めませんでした', text]]);
  });
});

describe('reading one file', () => {
  it('keeps the metadata, the encoding and the file object of a text', async () => {
    const file = new File([new Uint8Array([0x93, 0xfa, 0x96, 0x7b])], 'sjis.txt', {
      lastModified: Date.UTC(2024, 0, 2),
    });
    const read = await readInputFile(file, new AbortController().signal);
    expect(read).toMatchObject({
      content: '日本',
      filename: 'sjis.txt',
      encoding: { encoding: 'shift_jis', source: 'heuristic' },
      sourceMetadata: {
        name: 'sjis.txt',
        sizeBytes: 4,
        modifiedAt: '2024-01-02T00:00:00.000Z',
        picker: 'web',
      },
    });
    expect(read.sourceFile).toBe(file);
  });

  it('gives back a media URL made by a read cancelled meanwhile', async () => {
    const controller = new AbortController();
    const revokeObjectUrl = vi.fn();
    const platform = {
      createObjectUrl: () => (controller.abort('user'), 'blob:x'),
      revokeObjectUrl,
      readDataUrl: async () => '',
    };
    await expect(
      readInputFile(new File([''], 'a.wav'), controller.signal, platform),
    ).rejects.toThrow('read cancelled (user)');
    expect(revokeObjectUrl).toHaveBeenCalledWith('blob:x');
  });
});
