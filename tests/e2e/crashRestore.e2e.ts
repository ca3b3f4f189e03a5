// The program killed outright (SIGKILL to it and its web engine processes) at
// every moment after an edit on a tab the user just switched to: each restart
// must bring back every tab, each with its own old or new text, never another
// tab's.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { killProgram } from './programProcesses';
import {
  leaveOneTab as leaveOneTabOf,
  setActiveText as setActiveTextOf,
  storedTabs,
  waitForStoredLefts,
} from './storedWork';
import { Driver, type Session } from './webdriver';

let driver: Driver;
let session: Session;

beforeAll(async () => {
  driver = await Driver.start();
  session = await driver.open();
});
afterAll(async () => {
  await session.close().catch(() => undefined);
  await driver.stop();
});

const ACTIVE = '[role=tabpanel]:not([hidden])';
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function reopen(): Promise<void> {
  await session.close().catch(() => undefined);
  session = await driver.open();
}

const tabTexts = () =>
  session.execute<{ left: string; right: string }[]>(
    `return [...document.querySelectorAll('[role=tabpanel]')].map((p) => ({
       left: p.querySelector('.input-slot[data-side="left"] textarea')?.value ?? null,
       right: p.querySelector('.input-slot[data-side="right"] textarea')?.value ?? null,
     }));`,
  );

const clickTab = (index: number) =>
  session.execute(`document.querySelectorAll('[role=tab]')[arguments[0]].click();`, [index]);

const setActiveText = (side: 'left' | 'right', text: string) =>
  setActiveTextOf(session, side, text);
const waitForStored = (lefts: string[], active: number) =>
  waitForStoredLefts(session, lefts, active);
const leaveOneTab = () => leaveOneTabOf(session);

describe('a crash at any moment after an edit', () => {
  it('brings back both tabs, each with its own old or new text, at every 50 ms from 0 to 1500 ms', async () => {
    await leaveOneTab();
    await session.waitFor(() =>
      session.execute<boolean>(
        `return document.querySelectorAll('${ACTIVE} .input-slot').length === 2`,
      ),
    );
    await setActiveText('left', 'A 0');
    await setActiveText('right', 'a right');
    await session.execute(`document.querySelector('.tab-add').click();`);
    await session.waitFor(() =>
      session.execute<boolean>(`return document.querySelectorAll('[role=tab]').length === 2`),
    );
    await setActiveText('left', 'B left');
    await setActiveText('right', 'b right');
    let aLeft = 'A 0';
    const outcomes: string[] = [];
    for (let step = 0; step <= 30; step++) {
      const delay = step * 50;
      // B active and everything written, then A switched to and edited.
      await clickTab(1);
      await waitForStored([aLeft, 'B left'], 1);
      await clickTab(0);
      const edited = `A ${step + 1}`;
      await setActiveText('left', edited);
      await sleep(delay);
      await killProgram(driver.home);
      await reopen();
      await session
        .waitFor(() =>
          session.execute<boolean>(`return document.querySelectorAll('[role=tab]').length === 2`),
        )
        .catch(async (error: Error) => {
          // What came back, and what the database holds, say which of the two went wrong.
          const shown = await tabTexts().catch(() => null);
          const stored = await storedTabs(session).catch(() => null);
          throw new Error(
            `${error.message} after a kill at ${delay} ms: shown ${JSON.stringify(shown)}, stored ${JSON.stringify(stored)}`,
          );
        });
      const texts = await tabTexts();
      expect(texts[1], `B after a kill at ${delay} ms`).toEqual({
        left: 'B left',
        right: 'b right',
      });
      expect([aLeft, edited], `A after a kill at ${delay} ms`).toContain(texts[0]!.left);
      expect(texts[0]!.right).toBe('a right');
      outcomes.push(`${delay}:${texts[0]!.left === edited ? 'new' : 'old'}`);
      aLeft = texts[0]!.left;
    }
    // Both outcomes occur across the sweep: the kills land before and after the write.
    expect(outcomes.some((o) => o.endsWith('old'))).toBe(true);
    expect(outcomes.some((o) => o.endsWith('new'))).toBe(true);
    // Thirty-one starts of the program: a bound against a hang, loose enough for two busy cores.
  }, 600_000);

  it.each([100, 650])(
    'brings back three tabs, each its own, after the window closes %i ms after an edit on a just-switched tab',
    async (delay) => {
      await reopen();
      await leaveOneTab();
      // Three tabs with texts of their own, the last one active and written.
      const lefts = ['one', 'two', 'three'];
      for (const [i, text] of lefts.entries()) {
        if (i > 0) {
          await session.execute(`document.querySelector('.tab-add').click();`);
          await session.waitFor(() =>
            session.execute<boolean>(
              `return document.querySelectorAll('[role=tab]').length === arguments[0]`,
              [i + 1],
            ),
          );
        }
        await setActiveText('left', text);
        await setActiveText('right', `${text} right`);
      }
      await waitForStored(lefts, 2);
      await clickTab(0);
      await setActiveText('left', 'one edited');
      await sleep(delay);
      await session.close();
      session = await driver.open();
      await session.waitFor(() =>
        session.execute<boolean>(`return document.querySelectorAll('[role=tab]').length === 3`),
      );
      const texts = await tabTexts();
      expect(['one', 'one edited']).toContain(texts[0]!.left);
      expect(texts.slice(1)).toEqual([
        { left: 'two', right: 'two right' },
        { left: 'three', right: 'three right' },
      ]);
      expect(texts[0]!.right).toBe('one right');
    },
  );
});
