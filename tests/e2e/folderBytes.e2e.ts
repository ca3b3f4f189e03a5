// Files of two folders whose bytes differ are never listed as the same: a
// Shift_JIS pair that differs in one character, and two files whose bad
// bytes would read alike as replacement characters, checked against cmp,
// with the Shift_JIS preview in its own characters.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { compareFolders, writeFolderTrees } from './folderTrees';
import { runProgramForFile } from './webdriver';
import { textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

const sjis = (...bytes: number[]) => Uint8Array.from(bytes);
// 「日付」 and 「月付」 in Shift_JIS, each followed by 「です」 and a line break.
const HIDUKE = sjis(0x93, 0xfa, 0x95, 0x74, 0x82, 0xc5, 0x82, 0xb7, 0x0a);
const TSUKIDUKE = sjis(0x8c, 0x8e, 0x95, 0x74, 0x82, 0xc5, 0x82, 0xb7, 0x0a);

describe('folders whose files differ only in bytes that are not UTF-8', () => {
  it('lists them as different and previews Shift_JIS readably', async () => {
    const { session } = app;
    const { left, right } = writeFolderTrees(app.home, {
      left: { 'sjis.txt': HIDUKE, 'bad.txt': sjis(0x61, 0xff, 0x0a), 'same.txt': HIDUKE },
      right: { 'sjis.txt': TSUKIDUKE, 'bad.txt': sjis(0x61, 0xfe, 0x0a), 'same.txt': HIDUKE },
    });
    const differ = (name: string) =>
      spawnSync('cmp', ['-s', join(left, name), join(right, name)]).status === 1;
    expect(['sjis.txt', 'bad.txt', 'same.txt'].map(differ)).toEqual([true, true, false]);

    await compareFolders(session, left, right, '2 差分');
    // Rows are read from the engine a page at a time.
    await session.waitFor(() =>
      session.execute<boolean>(
        'return document.querySelectorAll(".folder-row:not(.folder-row--pending)").length === 3',
      ),
    );
    const rows = await session.execute<[string, string][]>(
      `return [...document.querySelectorAll(".folder-row")].map((r) => [
         r.querySelector(".folder-row-name").textContent,
         r.className.match(/folder-row--([a-z-]+)/)[1],
       ])`,
    );
    expect(rows).toEqual([
      ['bad.txt', 'different'],
      ['sjis.txt', 'different'],
      ['same.txt', 'same'],
    ]);

    await session.clickXPath('//*[contains(@class, "folder-row-name") and text()="sjis.txt"]');
    await waitForText(session, '.folder-preview-pane', '日付です');
    const preview = (await textOf(session, '.folder-preview-pane'))!;
    expect(preview).toContain('月付です');
    expect(preview).not.toContain('\ufffd');
    await app.screenshot('folder-bytes.png');
  });
});
