// The page's own file input opens the host's GTK file chooser. Under
// automation the engine answers every chooser itself (empty) and never shows
// one, so this test runs the program once without automation, on the same
// data home: xdotool clicks 「ファイルを選択」 and picks a file in the real
// chooser, and the comparison the program saved is read back under WebDriver.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { chooseFile, clickAt, waitForWindow, windowGone, windowSize } from './desktop';
import { runProgramForFile, startWithoutAutomation } from './webdriver';

const app = runProgramForFile();
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
/** The host's chooser for the page's file inputs (or the engine's own, titled in the desktop's language). */
const CHOOSER_TITLE =
  '(比較するファイルを選択|Select Files?|Open Files?|ファイルを選択|ファイルの選択)';

describe('the file chooser of an input slot', () => {
  it('opens the real chooser, and the chosen file is read into the slot', async () => {
    // xdotool types only ASCII reliably into the chooser's location field.
    const file = join(app.home, 'chosen-file.txt');
    writeFileSync(file, '実際のダイアログで選んだ行\n二行目\n');
    // Where the button is, measured in the page of the window under automation.
    const target = await app.session.execute<{ x: number; y: number; w: number; h: number }>(
      `const button = [...document.querySelectorAll('.input-slot[data-side="left"] button')]
         .find((b) => b.textContent.includes('ファイルを選択'));
       const r = button.getBoundingClientRect();
       return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: innerWidth, h: innerHeight };`,
    );
    await app.session.close();
    await windowGone('kelvorin');

    const program = startWithoutAutomation(app.home);
    try {
      const id = await waitForWindow('kelvorin');
      const size = await windowSize(id);
      // The page fills the window: same size as under automation, so the same point.
      expect(size).toEqual({ width: target.w, height: target.h });
      await sleep(2500);
      await clickAt(id, target.x, target.y);
      await chooseFile(CHOOSER_TITLE, file);
      // The slot reads the file and the autosave writes it; the engine then writes its storage out.
      await sleep(4000);
    } finally {
      program.kill('SIGTERM');
      await new Promise((r) => program.once('exit', r));
    }

    const session = await app.driver.open();
    try {
      await session.waitFor(() =>
        session.execute<boolean>('return !!localStorage.getItem("kelvorin.session.v1")'),
      );
      const saved = await session.execute<{ name: string; content: string }>(
        `const s = JSON.parse(localStorage.getItem('kelvorin.session.v1'));
         return { name: s.leftFilename, content: s.leftContent };`,
      );
      expect(saved).toEqual({
        name: 'chosen-file.txt',
        content: '実際のダイアログで選んだ行\n二行目\n',
      });
    } finally {
      await session.close();
    }
  });
});
