// Large texts that are not UTF-8, through the real dialog and window: each
// side says the encoding its lines are shown in, a side that is valid in
// none says so, and a changed byte that no encoding reads is a changed row
// whose bytes are written out and set apart.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';
import { choosePath as chooseFile } from './nativeDialogs';
import { clickButton, waitForText } from './workspacePage';

const app = runProgramForFile();

async function clickSideButton(side: 'left' | 'right'): Promise<void> {
  await app.session.execute(
    `const slot = document.querySelector('.input-slot[data-side="' + arguments[0] + '"]');
     [...slot.querySelectorAll('button')].find((b) => b.textContent.includes('大容量テキスト')).click();`,
    [side],
  );
}

async function compare(left: string, right: string): Promise<void> {
  await clickSideButton('left');
  await chooseFile('左の大容量テキストを選択', left);
  await waitForText(app.session, '.input-slot[data-side="left"] .file-card-note', '端末内');
  await clickSideButton('right');
  await chooseFile('右の大容量テキストを選択', right);
  await waitForText(app.session, '.input-slot[data-side="right"] .file-card-note', '端末内');
  await clickButton(app.session, '比較する');
  await app.session.waitFor(
    () => app.session.execute<boolean>('return !!document.querySelector(".native-encoding")'),
    60_000,
  );
}

describe('large texts that are not UTF-8', () => {
  it('names each side’s encoding and writes out the bytes no encoding reads', async () => {
    // Left: Shift_JIS 「日付」; right: the same bytes and a Latin-1 "café",
    // which makes that side valid in none of the encodings.
    const left = join(app.home, 'sjis.txt');
    const right = join(app.home, 'latin1.txt');
    const hiduke = [0x93, 0xfa, 0x95, 0x74, 0x0a];
    writeFileSync(left, Uint8Array.from([0x61, 0x0a, ...hiduke, 0x78, 0x0a]));
    writeFileSync(right, Uint8Array.from([0x61, 0x0a, ...hiduke, 0x63, 0x61, 0x66, 0xe9, 0x0a]));
    expect(spawnSync('cmp', ['-s', left, right]).status).toBe(1);

    await compare(left, right);
    const label = await app.session.execute<string>(
      'return document.querySelector(".native-encoding").textContent',
    );
    expect(label).toBe('左: Shift_JIS / 右: バイト列');
    const body = await app.session.execute<string>('return document.body.innerText');
    expect(body).toContain('右は UTF-8・UTF-16・Shift_JIS・EUC-JP のどれとしても正しく読めません');
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        'return !!document.querySelector(".native-scroller .kv-diff-row--modified")',
      ),
    );
    const marked = await app.session.execute<string[]>(
      `return [...document.querySelectorAll('.native-scroller .kv-diff-row--modified span[style]')]
         .filter((s) => s.style.color.includes('--kv-native-invalid-byte'))
         .map((s) => s.textContent)`,
    );
    expect(marked.join('')).toBe('\\xE9');
    // The left side's own characters, read in Shift_JIS.
    expect(
      await app.session.execute<string>(
        'return document.querySelector(".native-scroller").innerText',
      ),
    ).toContain('日付');
    // For the screenshot: the rows laid out in view.
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `const r = document.querySelector('.native-scroller .kv-diff-row--modified').getBoundingClientRect();
         return r.height > 0 && r.top > 0 && r.bottom < window.innerHeight;`,
      ),
    );
    await app.screenshot('large-bytes.png');
  }, 120_000);
});
