// Notices in the real window: wherever they come up, they cover no enabled
// control and no other notice, at a small and a large window size.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { runProgramForFile, type Session } from './webdriver';
import { clickButton, dropFiles, freshIntake } from './workspacePage';

const app = runProgramForFile();

interface Overlaps {
  readonly notices: number;
  readonly covered: string[];
  readonly stacked: boolean;
}

/**
 * Each shown notice's rectangle against every enabled control's visible
 * rectangle (clipped by the scrolling areas it sits in) and against the other
 * notices. Notices still moving into place are waited for by the caller.
 */
const measure = (session: Session) =>
  session.execute<Overlaps & { key: string }>(
    `const shown = [...document.querySelectorAll('[data-sonner-toast][data-mounted="true"]')]
       .filter((t) => t.dataset.removed !== 'true');
     // Transitions may stop a hair short of their end under a virtual display.
     const moving = shown.some((t) => Number(getComputedStyle(t).opacity) < 0.95);
     const rects = shown.map((t) => t.getBoundingClientRect());
     const clip = (el) => {
       let r = el.getBoundingClientRect();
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
     const controls = [...document.querySelectorAll('button, [role="button"], a[href], input, select, textarea, [role="tab"]')]
       .filter((c) => !c.closest('[data-sonner-toaster]') && !c.disabled && c.getAttribute('aria-disabled') !== 'true')
       .filter((c) => { const s = getComputedStyle(c); return s.visibility !== 'hidden' && s.display !== 'none'; })
       .filter((c) => c.tagName !== 'TEXTAREA' && !c.closest('[hidden]'));
     const covered = [];
     for (const c of controls) {
       const box = clip(c);
       if (box && rects.some((n) => meets(box, n))) covered.push((c.getAttribute('aria-label') || c.textContent || c.tagName).trim().slice(0, 40));
     }
     let stacked = false;
     for (let i = 0; i < rects.length; i++) for (let j = i + 1; j < rects.length; j++) {
       const a = rects[i], b = rects[j];
       if (meets({ l: a.left, t: a.top, r: a.right, b: a.bottom }, b)) stacked = true;
     }
     return { notices: shown.length, covered, stacked, key: moving ? 'moving' : JSON.stringify(rects.map((r) => [r.x, r.y, r.width, r.height].map(Math.round))) };`,
  );

/** The overlaps once the notices stand still (they slide in). */
async function settledOverlaps(session: Session): Promise<Overlaps> {
  const keys: string[] = [];
  let result: Overlaps | null = null;
  await session.waitFor(async () => {
    const m = await measure(session);
    keys.push(m.key);
    result = m;
    const recent = keys.slice(-4);
    return (
      m.notices >= 2 && recent.length === 4 && recent.every((k) => k === m.key && k !== 'moving')
    );
  });
  return result!;
}

/**
 * Notices wait while the pointer rests on them; the pointer is put there by
 * the events a mouse arriving over the newest one sends, so the screens can
 * be changed (by clicks in the page) before any notice runs out.
 */
async function holdNotices(session: Session): Promise<void> {
  await session.waitFor(async () => (await measure(session)).notices >= 2);
  await session.execute(
    `const t = document.querySelector('[data-sonner-toast][data-mounted="true"]');
     for (const type of ['mouseover', 'mouseenter', 'mousemove'])
       t.dispatchEvent(new MouseEvent(type, { bubbles: type !== 'mouseenter', relatedTarget: document.body }));`,
  );
}

/** A click through the page: the pointer stays where it is, on the notices. */
const pressInPage = (session: Session, label: string) => clickButton(session, label);

describe('notices', () => {
  for (const [width, height] of [
    [1280, 800],
    [1600, 1000],
  ] as const) {
    it(`cover no control and no other notice at ${width}×${height}`, async () => {
      const { session } = app;
      await app.driver.request('POST', `/session/${session.id}/window/rect`, { width, height });
      await session.waitFor(() => session.execute<boolean>(`return innerWidth === ${width}`));
      await freshIntake(session);
      await session.execute(
        'document.querySelectorAll("[data-sonner-toast] [data-close-button]").forEach((b) => b.click())',
      );
      await dropFiles(session, 0, [{ name: 'a.c', bytes: [...Buffer.from('int a;\nint b;\n')] }]);
      await dropFiles(session, 1, [{ name: 'b.c', bytes: [...Buffer.from('int a;\nint c;\n')] }]);
      await holdNotices(session);

      const screens: [string, () => Promise<void>][] = [
        ['intake', async () => undefined],
        [
          'results',
          async () => {
            await pressInPage(session, '比較する');
            await session.waitFor(() =>
              session.execute<boolean>('return !!document.querySelector(".kv-diff-counter")'),
            );
          },
        ],
        [
          'side panel',
          async () => {
            await session.execute(
              `if (!document.querySelector('.inspector'))
                 [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'パネル')?.click()`,
            );
            await session.waitFor(() =>
              session.execute<boolean>('return !!document.querySelector(".inspector")'),
            );
          },
        ],
        [
          'merge',
          async () => {
            await pressInPage(session, 'マージを開始');
            await session.waitFor(() =>
              session.execute<boolean>('return !!document.querySelector(".kv-merge-pane-scroll")'),
            );
          },
        ],
      ];
      for (const [name, reach] of screens) {
        await reach();
        const overlaps = await settledOverlaps(session);
        writeFileSync(join(app.home, `notices-${name}-${width}.png`), await session.screenshot());
        expect({ screen: name, covered: overlaps.covered, stacked: overlaps.stacked }).toEqual({
          screen: name,
          covered: [],
          stacked: false,
        });
      }
    });
  }
});
