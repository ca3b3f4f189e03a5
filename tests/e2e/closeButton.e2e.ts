// What the user did just before pressing the close button is kept: the
// comparison of a moment ago comes back at the next start. The close button
// needs a run without automation (WebDriver closes the window its own way),
// on the same data home; the result is read back under WebDriver.
import { describe, expect, it } from 'vitest';
import {
  clickAt,
  pressCloseButton,
  type Rect,
  waitForLook,
  waitForLookGone,
  waitForWindow,
  windowGone,
} from './desktop';
import { runProgramForFile, startWithoutAutomation } from './webdriver';

const app = runProgramForFile();

describe('the close button', () => {
  it('keeps a comparison loaded a moment before the window is closed', async () => {
    // Where the button is and the right input (which the results replace),
    // and how the intake looks, under automation.
    const { button, right } = await app.session.execute<{ button: Rect; right: Rect }>(
      `const rect = (e) => {
         const r = e.getBoundingClientRect();
         return { x: r.left, y: r.top, width: r.width, height: r.height };
       };
       const button = [...document.querySelectorAll('button')]
         .find((b) => b.textContent.includes('サンプルで試す'));
       return { button: rect(button), right: rect(document.querySelector('.input-slot[data-side="right"]')) };`,
    );
    const intake = await app.session.screenshot();
    expect(
      await app.session.execute<string | null>(
        `return localStorage.getItem('kelvorin.session.v1')`,
      ),
    ).toBeNull();
    await app.session.close();
    await windowGone('kelvorin');

    const program = startWithoutAutomation(app.home);
    const exited = new Promise<number | null>((r) => program.once('exit', r));
    try {
      const id = await waitForWindow('kelvorin');
      await waitForLook(id, intake, button);
      await clickAt(id, button.x + button.width / 2, button.y + button.height / 2);
      // The sample shows in the inputs; the close comes well inside the autosave’s
      // half-second pause, so only the close can write it.
      await waitForLookGone(id, intake, right);
      await pressCloseButton(id, app.home);
      await windowGone('kelvorin');
      expect(await exited).toBe(0);
    } finally {
      program.kill('SIGTERM');
    }

    const session = await app.driver.open();
    try {
      const saved = await session.execute<string | null>(
        `return localStorage.getItem('kelvorin.session.v1')`,
      );
      expect(saved).toContain('営業時間');
    } finally {
      await session.close();
    }
  });
});
