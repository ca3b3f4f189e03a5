// Taking a change across in the real program window: from the click on a
// change's copy arrow to the frame that shows the rows of the new texts, on
// a 10,000-line pair (compared again on the main thread; the goal is 50 ms)
// and on a 200,000-line pair (compared in a worker; the goal is 300 ms with
// no main-thread task over 50 ms meanwhile, so input is never held up). Each
// round copies a change and takes it back with 元に戻す. Run under a virtual
// display:
//   xvfb-run -a dbus-run-session -- npx tsx bench/e2e/editCopy.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { Driver, PROGRAM, type Session } from '../../tests/e2e/webdriver';
import { rounds, sized, SMOKE } from '../benchSize';

const ROUNDS = rounds(15);

function pair(lines: number): { left: string; right: string } {
  const left: string[] = [];
  const right: string[] = [];
  for (let i = 0; i < lines; i += 1) {
    const line = `  value_${i} = compute(${(i * 7919) % 1000}); // 行 ${i}`;
    left.push(line);
    // A change every 10 lines (one always in view), so a copy re-aligns a pair with many changes.
    right.push(i % 10 === 5 ? line.replace('compute', 'recompute') : line);
  }
  return { left: `${left.join('\n')}\n`, right: `${right.join('\n')}\n` };
}

const panel = `document.querySelector('[role="tabpanel"]:not([hidden])')`;

/**
 * Clicks the first copy arrow (or the undo button) and resolves with the time
 * until the frame after the hunk counter changed, and the longest task seen
 * meanwhile.
 */
const TIMED_CLICK = `
  const [which] = arguments;
  const done = arguments[arguments.length - 1];
  const root = ${panel};
  const counter = () => root.querySelector('.kv-diff-counter')?.textContent ?? '';
  const before = counter();
  const button = which === 'copy'
    ? root.querySelector('.kv-copy-arrow--right')
    : [...root.querySelectorAll('.text-edit-bar button')].find((b) => b.textContent === '元に戻す');
  if (!button) return done({ error: 'no ' + which + ' button' });
  // The engine reports no long tasks: the longest gap of a 4 ms ticker is the longest stall.
  let longest = 0;
  let tick = performance.now();
  const ticker = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - tick);
    tick = now;
  }, 4);
  const start = performance.now();
  button.click();
  const clickReturned = performance.now() - start;
  const wait = () => {
    if (counter() !== before) {
      requestAnimationFrame(() => requestAnimationFrame(() => {
        clearInterval(ticker);
        longest = Math.max(longest, performance.now() - tick, clickReturned);
        done({ ms: performance.now() - start, longest, sync: clickReturned });
      }));
    } else if (performance.now() - start > 60000) {
      done({ error: 'the rows never changed' });
    } else {
      setTimeout(wait, 0);
    }
  };
  wait();
`;

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

async function measure(session: Session, work: string, lines: number, goalMs: number) {
  const { left, right } = pair(lines);
  const a = join(work, `left-${lines}.txt`);
  const b = join(work, `right-${lines}.txt`);
  writeFileSync(a, left);
  writeFileSync(b, right);
  const child = spawn(PROGRAM, [a, b], { cwd: work, env: process.env, stdio: 'ignore' });
  await new Promise((r) => child.on('close', r));
  await session.waitFor(
    () => session.execute<boolean>(`return !!${panel}?.querySelector('.kv-copy-arrow--right');`),
    120000,
  );
  const copies: number[] = [];
  const undos: number[] = [];
  // The part of each that ran inside the click itself (the copy and the store updates).
  const syncs: number[] = [];
  let longest = 0;
  for (let i = 0; i < ROUNDS; i += 1) {
    for (const [which, into] of [
      ['copy', copies],
      ['undo', undos],
    ] as const) {
      const r = await session.executeAsync<{
        ms?: number;
        longest?: number;
        sync?: number;
        error?: string;
      }>(TIMED_CLICK, [which]);
      if (r.error) throw new Error(`${lines} lines, ${which}: ${r.error}`);
      into.push(r.ms!);
      syncs.push(r.sync ?? 0);
      longest = Math.max(longest, r.longest ?? 0);
      // The arrows come back once the rows are of the texts as they are.
      await session.waitFor(
        () =>
          session.execute<boolean>(`return !!${panel}?.querySelector('.kv-copy-arrow--right');`),
        120000,
      );
    }
  }
  const copy = median(copies);
  const undo = median(undos);
  console.log(
    `${lines} lines: copy ${copy.toFixed(1)} ms, undo ${undo.toFixed(1)} ms (median of ${ROUNDS}), ` +
      `goal ${goalMs} ms: ${(Math.max(copy, undo) / goalMs).toFixed(2)} × the goal; ` +
      `longest main-thread stall ${longest.toFixed(0)} ms, ` +
      `of which in the click ${median(syncs).toFixed(1)} ms`,
  );
}

async function main() {
  process.env.KELVORIN_AUTOMATION_SINGLE_INSTANCE = '1';
  const driver = await Driver.start();
  let session: Session | undefined;
  try {
    session = await driver.open();
    delete process.env.KELVORIN_AUTOMATION_SINGLE_INSTANCE;
    const work = join(driver.home, 'work');
    mkdirSync(work);
    await measure(session, work, sized(10_000, 100), 50);
    if (!SMOKE && process.env.KELVORIN_BENCH_SMALL_ONLY !== '1') {
      await measure(session, work, 200_000, 300);
    }
  } finally {
    await session?.close().catch(() => undefined);
    await driver.stop();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
