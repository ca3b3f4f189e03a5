// What the user did just before pressing the close button is kept: the
// comparison of a moment ago comes back at the next start. The close button
// needs a run without automation (WebDriver closes the window its own way),
// on the same data home; the result is read back under WebDriver.
import { describe, expect, it } from 'vitest';
import { clickAt, pressCloseButton, waitForWindow, windowGone } from './desktop';
import { runProgramForFile, startWithoutAutomation } from './webdriver';

const app = runProgramForFile();
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('the close button', () => {
  it('keeps a comparison loaded a moment before the window is closed', async () => {
    const target = await app.session.execute<{ x: number; y: number }>(
      `const button = [...document.querySelectorAll('button')]
         .find((b) => b.textContent.includes('サンプルで試す'));
       const r = button.getBoundingClientRect();
       return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    );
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
      await sleep(2500);
      await clickAt(id, target.x, target.y);
      // Well inside the autosave's half-second pause: only the close can write it.
      await sleep(50);
      await pressCloseButton(id, app.home);
      await windowGone('kelvorin', 2000);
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
