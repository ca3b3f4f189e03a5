// Notices in the real window: on every screen where they come up, in a small
// and a large window, they stand in the notice bar side by side, covering no
// control, no line of a comparison and no other notice.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { runProgramForFile, type Session } from './webdriver';
import { clickButton, dropFiles, freshIntake, paste } from './workspacePage';

const app = runProgramForFile();

interface Overlaps {
  readonly notices: number;
  readonly covered: string[];
  readonly stacked: boolean;
}

/**
 * Each shown notice's rectangle against every enabled control and every line
 * of a pane, clipped by the scrolling areas they sit in, and against the other
 * notices.
 */
const measure = (session: Session) =>
  session.execute<Overlaps>(
    `const rects = [...document.querySelectorAll('[data-notice]')].map((t) => t.getBoundingClientRect());
     const clip = (el) => {
       const r = el.getBoundingClientRect();
       let box = { l: r.left, t: r.top, r: r.right, b: r.bottom };
       for (let p = el.parentElement; p; p = p.parentElement) {
         const s = getComputedStyle(p);
         if (s.overflow === 'visible' && s.overflowX === 'visible' && s.overflowY === 'visible') continue;
         const q = p.getBoundingClientRect();
         box = { l: Math.max(box.l, q.left), t: Math.max(box.t, q.top), r: Math.min(box.r, q.right), b: Math.min(box.b, q.bottom) };
       }
       box = { l: Math.max(box.l, 0), t: Math.max(box.t, 0), r: Math.min(box.r, innerWidth), b: Math.min(box.b, innerHeight) };
       return box.r > box.l && box.b > box.t ? box : null;
     };
     const meets = (a, b) => a.l < b.right && b.left < a.r && a.t < b.bottom && b.top < a.b;
     const things = [...document.querySelectorAll('button, [role="button"], a[href], input, select, textarea, [role="tab"], .kv-diff-row, .kv-merge-line, .kv-diff-pane')]
       .filter((c) => !c.closest('[data-notices]') && !c.disabled && c.getAttribute('aria-disabled') !== 'true')
       .filter((c) => { const s = getComputedStyle(c); return s.visibility !== 'hidden' && s.display !== 'none'; });
     const covered = [];
     for (const c of things) {
       const box = clip(c);
       if (box && rects.some((n) => meets(box, n))) covered.push((c.getAttribute('aria-label') || c.textContent || c.className).trim().slice(0, 40));
     }
     let stacked = false;
     for (let i = 0; i < rects.length; i++) for (let j = i + 1; j < rects.length; j++) {
       const a = rects[i];
       if (meets({ l: a.left, t: a.top, r: a.right, b: a.bottom }, rects[j])) stacked = true;
     }
     return { notices: rects.length, covered, stacked };`,
  );

async function expectClear(session: Session, screen: string, width: number): Promise<void> {
  await session.waitFor(async () => (await measure(session)).notices >= 2);
  const overlaps = await measure(session);
  writeFileSync(join(app.home, `notices-${screen}-${width}.png`), await session.screenshot());
  expect({ screen, covered: overlaps.covered, stacked: overlaps.stacked }).toEqual({
    screen,
    covered: [],
    stacked: false,
  });
}

/** Two notices of its own on the intake: two files loaded. */
async function loadTwoFiles(session: Session, left: string, right: string): Promise<void> {
  await dropFiles(session, 0, [{ name: 'a.c', bytes: [...Buffer.from(left)] }]);
  await dropFiles(session, 1, [{ name: 'b.c', bytes: [...Buffer.from(right)] }]);
}

describe('notices', () => {
  for (const [width, height] of [
    [1280, 800],
    [1600, 1000],
  ] as const) {
    it(`cover no control, no line and no other notice at ${width}×${height}`, async () => {
      const { session } = app;
      await app.driver.request('POST', `/session/${session.id}/window/rect`, { width, height });
      await session.waitFor(() => session.execute<boolean>(`return innerWidth === ${width}`));
      await freshIntake(session);
      await session.execute(
        'document.querySelectorAll("[data-notice] .notice-close").forEach((b) => b.click())',
      );
      // Notices stay while the pointer rests on their bar; the screens change by clicks in the page.
      await session.execute(
        `document.querySelector('[data-notices]').dispatchEvent(new MouseEvent('mouseover', { bubbles: true, relatedTarget: document.body }))`,
      );

      await loadTwoFiles(session, 'int a;\nint b;\n', 'int a;\nint c;\n');
      await expectClear(session, 'intake', width);
      await clickButton(session, '比較する');
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".kv-diff-counter")'),
      );
      await expectClear(session, 'results', width);
      await clickButton(session, 'マージを開始');
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".kv-merge-pane-scroll")'),
      );
      await expectClear(session, 'merge', width);

      // An intake whose texts are too long for a live preview ends in its 比較する button.
      await clickButton(session, 'マージを終了');
      await freshIntake(session);
      const long = 'x'.repeat(90) + '\n';
      await paste(session, 'left', long.repeat(7000));
      await paste(session, 'right', long.repeat(6999) + 'y\n');
      await loadTwoFiles(session, 'p\n', 'q\n');
      await paste(session, 'left', long.repeat(7000));
      await paste(session, 'right', long.repeat(6999) + 'y\n');
      await expectClear(session, 'intake-without-preview', width);
    });
  }
});
