// Archives built to take the machine's memory, dropped on the real window:
// each is refused (by its size, or as not being what its directory says)
// while the web process stays far below what the archive expands to, and the
// tab beside it keeps its work.
import { constants, createDeflateRaw, createInflateRaw, deflateRawSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { memoryOf, webProcessOf } from './programProcesses';
import { runProgramForFile } from './webdriver';
import { waitForText } from './workspacePage';

const app = runProgramForFile();
const MIB = 1024 * 1024;
const BUDGET_MESSAGE = '展開後のサイズが上限（256 MiB）を超えるため読み込みません';
const ACTIVE = '[role=tabpanel]:not([hidden])';

/**
 * Raw DEFLATE of `megabytes` MiB of one letter, in a second: a megabyte
 * compressed with a sync flush, once the window is full of the letter, gives
 * the same bytes every time, so the stream is that piece repeated and an empty
 * final block. zlib inflates it back to check.
 */
async function deflatedRun(megabytes: number): Promise<Buffer> {
  const deflater = createDeflateRaw({ level: 9 });
  const block = Buffer.alloc(MIB, 'A');
  const piece = () =>
    new Promise<Buffer>((resolve) => {
      const parts: Buffer[] = [];
      const onData = (c: Buffer) => void parts.push(c);
      deflater.on('data', onData);
      deflater.write(block);
      deflater.flush(constants.Z_SYNC_FLUSH, () => {
        deflater.off('data', onData);
        resolve(Buffer.concat(parts));
      });
    });
  const first = await piece();
  const repeated = await piece();
  expect(await piece()).toEqual(repeated);
  deflater.destroy();
  const stream = Buffer.concat([
    first,
    ...Array<Buffer>(megabytes - 1).fill(repeated),
    Buffer.from([3, 0]),
  ]);
  let expanded = 0;
  const inflater = createInflateRaw();
  inflater.on('data', (c: Buffer) => void (expanded += c.length));
  inflater.end(stream);
  await new Promise((resolve) => inflater.on('end', resolve));
  expect(expanded).toBe(megabytes * MIB);
  return stream;
}

/** A ZIP archive whose directory may understate an entry (`declared`), written field by field. */
function archive(entries: { name: string; data: Uint8Array; declared: number }[]): Buffer {
  const local: Buffer[] = [];
  const central: Buffer[] = [];
  let offset = 0;
  for (const e of entries) {
    const name = Buffer.from(e.name);
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(8, 8);
    head.writeUInt32LE(e.data.length, 18);
    head.writeUInt32LE(e.declared, 22);
    head.writeUInt16LE(name.length, 26);
    local.push(head, name, Buffer.from(e.data));
    const dir = Buffer.alloc(46);
    dir.writeUInt32LE(0x02014b50, 0);
    dir.writeUInt16LE(8, 10);
    dir.writeUInt32LE(e.data.length, 20);
    dir.writeUInt32LE(e.declared, 24);
    dir.writeUInt16LE(name.length, 28);
    dir.writeUInt32LE(offset, 42);
    central.push(dir, name);
    offset += 30 + name.length + e.data.length;
  }
  const dirBytes = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dirBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...local, dirBytes, end]);
}

const small = (text: string) => deflateRawSync(Buffer.from(text));

// 1.5 GiB of XML in about 1.5 MB, the true size in the directory or not.
const EXPANDED = 1536 * MIB;
const bomb = await deflatedRun(EXPANDED / MIB);
const CASES = [
  {
    label: 'a workbook whose shared strings expand to 1.5 GiB',
    name: 'bomb.xlsx',
    message: BUDGET_MESSAGE,
    bytes: archive([
      { name: '[Content_Types].xml', data: small('<Types/>'), declared: 8 },
      { name: 'xl/sharedStrings.xml', data: bomb, declared: 0xfffffffe },
    ]),
  },
  {
    label: 'a Word document whose body expands to 1.5 GiB',
    name: 'bomb.docx',
    message: BUDGET_MESSAGE,
    bytes: archive([
      { name: '[Content_Types].xml', data: small('<Types/>'), declared: 8 },
      { name: 'word/document.xml', data: bomb, declared: 0xfffffffe },
    ]),
  },
  {
    label: 'a Word document whose directory says its 1.5 GiB body is 4 KB',
    name: 'liar.docx',
    // Inflating stops a step past the 4 KB the directory declares: the file is not what it says.
    message: 'Word 文書（.docx）を読み取れませんでした。',
    bytes: archive([{ name: 'word/document.xml', data: bomb, declared: 4096 }]),
  },
];

async function dropOnActive(side: 'left' | 'right', name: string, bytes: Buffer): Promise<void> {
  // Sent as base64: a few megabytes as a JSON list of numbers would be needlessly large.
  await app.session.execute(
    `const raw = atob(arguments[2]);
     const bytes = new Uint8Array(raw.length);
     for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
     const slot = document.querySelector('${ACTIVE} .input-slot[data-side="' + arguments[0] + '"]');
     const transfer = new DataTransfer();
     transfer.items.add(new File([bytes], arguments[1]));
     slot.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: transfer }));
     slot.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));`,
    [side, name, bytes.toString('base64')],
  );
}

describe('archives built to exhaust memory, in the program window', () => {
  it.each(CASES)(
    'refuses $label within the budget, and the tab beside it keeps its texts',
    async ({ name, bytes, message }) => {
      const { session } = app;
      expect(bytes.length).toBeLessThan(3 * MIB);
      await session.waitFor(() =>
        session.execute<boolean>(
          `return document.querySelectorAll('${ACTIVE} .input-slot').length === 2`,
        ),
      );
      await session.execute(
        `const field = document.querySelector('${ACTIVE} .input-slot[data-side="left"] textarea');
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, 'kept work');
       field.dispatchEvent(new Event('input', { bubbles: true }));`,
      );
      await session.execute(`document.querySelector('.tab-add').click();`);
      await session.waitFor(() =>
        session.execute<boolean>(
          `return !!document.querySelector('${ACTIVE} .input-slot textarea') && document.querySelector('${ACTIVE} .input-slot textarea').value === ''`,
        ),
      );
      const web = webProcessOf(app.home);
      const before = memoryOf(web, 'VmRSS');
      await dropOnActive('left', name, bytes);
      await waitForText(session, 'body', message);
      const peak = memoryOf(web, 'VmHWM');
      console.log(
        `${name}: ${(bytes.length / MIB).toFixed(2)} MiB on disk, ${EXPANDED / MIB} MiB expanded; ` +
          `web process ${(before / MIB).toFixed(0)} MiB before, peak ${(peak / MIB).toFixed(0)} MiB`,
      );
      // The peak is the process's whole life: it stays far below what the archive expands to.
      expect(peak - before).toBeLessThan(512 * MIB);
      expect(await session.execute<string>('return document.body.textContent')).not.toContain(
        'An unexpected error occurred.',
      );
      await session.execute(`document.querySelectorAll('[role=tab]')[0].click();`);
      await session.waitFor(() =>
        session.execute<boolean>(
          `return document.querySelector('${ACTIVE} .input-slot[data-side="left"] textarea')?.value === 'kept work'`,
        ),
      );
      await app.screenshot(`${name}.png`);
      // Back to one tab for the next case.
      await session.execute(`document.querySelectorAll('.tab-close')[1].click();`);
      await session.waitFor(() =>
        session.execute<boolean>(`return document.querySelectorAll('[role=tab]').length === 1`),
      );
    },
  );
});
