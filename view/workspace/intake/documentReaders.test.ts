import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import type { LoadedFile } from './inputActions';
import { SlotIntake, type SlotIntakeHost } from './slotIntake';

// Outside a window the library runs as its in-process build.
vi.mock('../../documents/pdf/pdfLibrary', async (original) => ({
  ...(await original<typeof import('../../documents/pdf/pdfLibrary')>()),
  loadPdfLibrary: () => import('pdfjs-dist/legacy/build/pdf.mjs'),
}));

const pdfFixture = (name: string, as = name) =>
  new File([readFileSync(new URL(`../../documents/pdf/fixtures/${name}`, import.meta.url))], as);
const wordFixture = new File(
  [readFileSync(new URL('../../documents/word/fixtures/tracked.docx', import.meta.url))],
  'tracked.docx',
);

function slot() {
  const loaded: LoadedFile[] = [];
  const errors: [string, string | undefined][] = [];
  const statuses: (string | null)[] = [];
  const host: SlotIntakeHost = {
    side: 'left',
    canTakePair: () => true,
    confirm: async () => true,
    notifyError: (title, description) => errors.push([title, description]),
    setStatus: (text) => statuses.push(text),
    setLoading: () => undefined,
    loadOne: (file) => (loaded.push(file), true),
    inputsNow: () => [
      { content: '', filename: '' },
      { content: '', filename: '' },
    ],
    loadPair: (pair) => (loaded.push(...pair), true),
  };
  return { intake: new SlotIntake(host), loaded, errors, statuses };
}

describe('documents taken in by a slot', () => {
  it('reads a PDF with its progress texts and keeps the file for the page view', async () => {
    const { intake, loaded, statuses } = slot();
    const file = pdfFixture('twoPages.pdf', 'Report.PDF');
    expect(await intake.receive([file])).toBe('loaded');
    expect(loaded[0]!.content.startsWith('━━━ Page 1 ━━━\n営業時間のお知らせ')).toBe(true);
    expect(loaded[0]!.sourceFile).toBe(file);
    expect(statuses).toEqual([
      'Report.PDF を読み込み中…',
      'PDF を開いています…',
      '1 / 2 ページ',
      '2 / 2 ページ',
      null,
    ]);
  });

  it('reads a Word file without keeping it', async () => {
    const { intake, loaded } = slot();
    await intake.receive([wordFixture]);
    expect(loaded[0]!.content.split('\n\n').slice(0, 2)).toEqual([
      '営業時間のお知らせ',
      '一行目二行目',
    ]);
    expect(loaded[0]!.sourceFile).toBeUndefined();
  });

  it('says why a password PDF in a pair is not read, and loads neither', async () => {
    const { intake, loaded, errors } = slot();
    const outcome = await intake.receive([pdfFixture('twoPages.pdf'), pdfFixture('password.pdf')]);
    expect(outcome).toBe('failed');
    expect(loaded).toEqual([]);
    expect(errors).toEqual([
      [
        'password.pdf を読み込めませんでした',
        '暗号化PDFはパスワード入力に未対応のため未検査です。',
      ],
    ]);
  });
});
