// The page's own file input opens the host's GTK file chooser. Under
// automation the engine answers every chooser itself (empty) and never shows
// one, so this test runs the program once without automation, on the same
// data home: xdotool clicks 「ファイルを選択」 and picks a file in the real
// chooser, and the comparison the program saved is read back under WebDriver.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  chooseFile,
  clickAt,
  type Rect,
  waitForLook,
  waitForWindow,
  windowGone,
  windowSize,
} from './desktop';
import { runProgramForFile, startWithoutAutomation, waitForStoredItem } from './webdriver';

const app = runProgramForFile();
/** The host's chooser for the page's file inputs (or the engine's own, titled in the desktop's language). */
const CHOOSER_TITLE =
  '(比較するファイルを選択|Select Files?|Open Files?|ファイルを選択|ファイルの選択)';

describe('the file chooser of an input slot', () => {
  it('opens the real chooser, and the chosen file is read into the slot', async () => {
    // xdotool types only ASCII reliably into the chooser's location field.
    const file = join(app.home, 'chosen-file.txt');
    const text = '実際のダイアログで選んだ行\n二行目\n';
    writeFileSync(file, text);
    // Where the button is, measured in the page of the window under automation,
    // and how the page looks once it is ready for the click.
    const target = await app.session.execute<Rect & { w: number; h: number }>(
      `const button = [...document.querySelectorAll('.input-slot[data-side="left"] button')]
         .find((b) => b.textContent.includes('ファイルを選択'));
       const r = button.getBoundingClientRect();
       return { x: r.left, y: r.top, width: r.width, height: r.height, w: innerWidth, h: innerHeight };`,
    );
    const ready = await app.session.screenshot();
    await app.session.close();
    await windowGone('kelvorin');

    const program = startWithoutAutomation(app.home);
    try {
      const id = await waitForWindow('kelvorin');
      const size = await windowSize(id);
      // The page fills the window: same size as under automation, so the same point.
      expect(size).toEqual({ width: target.w, height: target.h });
      await waitForLook(id, ready, target);
      await clickAt(id, target.x + target.width / 2, target.y + target.height / 2);
      await chooseFile(CHOOSER_TITLE, file);
      // The slot reads the file and the autosave keeps it; the store on disk shows when.
      await waitForStoredItem(
        app.home,
        'kelvorin.session.v1',
        (saved) => (JSON.parse(saved) as { leftContent?: string }).leftContent === text,
      );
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
