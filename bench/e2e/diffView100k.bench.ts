// The diff view on a 100,000-row result in the real program window: how long
// the first rows take to reach the screen once the worker's result arrives,
// how many row elements the document holds while scrolling from top to
// bottom, and the longest main-thread stall while a query is typed into the
// search field. Run under a virtual display:
//   xvfb-run -a dbus-run-session -- npx tsx bench/e2e/diffView100k.bench.ts
import { existsSync, rmSync, writeFileSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { Driver, PROGRAM, type Session } from '../../tests/e2e/webdriver';
import { sized, skipped, SMOKE } from '../benchSize';

// Even the smoke run's texts stay above the intake's live preview (1,000,000
// characters), so that the comparison runs when 比較する is pressed.
const LEFT_LINES = SMOKE ? 20_000 : 99_000;
const QUERY = 'render(beta';
const KEY_PAUSE_MS = 150;
const CONTROL = '\uE009';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// ---------------------------------------------------------------- inputs

const NAMES = ['alpha', 'beta', 'gamma', 'delta', 'omega'];

function codeLine(i: number): string {
  const id = String(i).padStart(6, '0');
  return `  item_${id} = render(${NAMES[i % NAMES.length]}, ${(i * 7919) % 1000}); // 行 ${i}`;
}

/**
 * Two texts whose diff has about 100,000 rows: a line changed every 40,
 * one inserted after every 97th and one removed every 113th, so hunks are
 * spread evenly from the first screen to the last.
 */
function inputTexts(): { left: string; right: string } {
  const left: string[] = [];
  const right: string[] = [];
  for (let i = 0; i < LEFT_LINES; i += 1) {
    const line = codeLine(i);
    left.push(line);
    if (i % 113 !== 56)
      right.push(i % 40 === 7 ? line.replace('); //', ', cached); // 更新') : line);
    if (i % 97 === 13) right.push(`  extra_${i} = render(beta, ${i % 89}); // 追加`);
  }
  return { left: `${left.join('\n')}\n`, right: `${right.join('\n')}\n` };
}

// ---------------------------------------------------------------- page scripts

/**
 * Installed before "比較する" is pressed. For each worker message: the last
 * moment the event loop was free before it (the page receives and decodes a
 * large message before dispatching it), when its handler started and ended.
 * For the first diff row in the results: when it entered the document, the
 * frame that shows it, the task after that frame's rendering, and the next
 * frame, which the engine starts only once the compositor is done with the
 * previous one, so the rows are on screen by then.
 */
const INSTRUMENT = `
  const bench = (window.__kvBench = { clickAt: null, messages: [], rowsInDom: null, rowsFrame: null,
    rowsPainted: null, rowsPresented: null });
  document.addEventListener('click', () => { bench.clickAt ??= performance.now(); }, true);
  let lastFree = performance.now();
  const ticker = setInterval(() => { lastFree = performance.now(); }, 4);
  const add = Worker.prototype.addEventListener;
  Worker.prototype.addEventListener = function (type, listener, options) {
    if (type !== 'message' || typeof listener !== 'function') return add.call(this, type, listener, options);
    return add.call(this, type, function (event) {
      const freeBefore = lastFree;
      const at = performance.now();
      try {
        return listener.call(this, event);
      } finally {
        const data = event.data;
        const kind = data && typeof data === 'object' && 'kind' in data ? String(data.kind) : '?';
        bench.messages.push({ kind, freeBefore, at, handled: performance.now() });
      }
    }, options);
  };
  const observer = new MutationObserver(() => {
    if (bench.rowsInDom !== null || !document.querySelector('.results .kv-diff-row')) return;
    bench.rowsInDom = performance.now();
    observer.disconnect();
    requestAnimationFrame(() => {
      bench.rowsFrame = performance.now();
      setTimeout(() => { bench.rowsPainted = performance.now(); }, 0);
      requestAnimationFrame(() => {
        bench.rowsPresented = performance.now();
        clearInterval(ticker);
      });
    });
  });
  observer.observe(document.body, { childList: true, subtree: true });
`;

/**
 * Scrolls the leading pane from top to bottom in jumps, waiting after each
 * until the rendered rows cover the viewport, then scrolls steadily a few
 * rows a frame as a wheel would. Counts row elements and all elements on
 * every frame, and notes the frame gaps of both phases.
 */
const SCROLL = `
  const done = arguments[arguments.length - 1];
  const [jumps, steadyFrames, steadyStep] = arguments;
  const pane = document.querySelector('.results .kv-diff-pane');
  const table = pane.querySelector('.kv-diff-table');
  const itemCount = Number(table.getAttribute('aria-rowcount'));
  const rowHeight = table.offsetHeight / itemCount;
  const max = pane.scrollHeight - pane.clientHeight;
  const stats = { jumps: 0, uncoveredJumps: 0, uncoveredSteadyFrames: 0, maxRows: 0, maxPaneRows: 0,
                  maxElements: 0, maxSettleFrames: 0, reachedBottom: false, longestJumpAt: 0 };
  const gaps = { jump: [], steady: [] };
  let phase = null;
  let last = performance.now();
  const frame = () => new Promise((r) => requestAnimationFrame(() => {
    const now = performance.now();
    if (phase !== null) gaps[phase].push(now - last);
    last = now;
    stats.maxRows = Math.max(stats.maxRows, document.querySelectorAll('.kv-diff-row').length);
    stats.maxPaneRows = Math.max(stats.maxPaneRows, pane.querySelectorAll('.kv-diff-row').length);
    stats.maxElements = Math.max(stats.maxElements, document.getElementsByTagName('*').length);
    r();
  }));
  const covered = () => {
    const rows = pane.querySelectorAll('.kv-diff-row');
    if (rows.length === 0) return false;
    const first = Number(rows[0].getAttribute('aria-rowindex')) - 1;
    const lastRow = Number(rows[rows.length - 1].getAttribute('aria-rowindex')) - 1;
    const top = Math.floor(pane.scrollTop / rowHeight);
    const bottom = Math.min(itemCount - 1, Math.floor((pane.scrollTop + pane.clientHeight - 1) / rowHeight));
    return first <= top && lastRow >= bottom;
  };
  const summary = (xs) => {
    const sorted = [...xs].sort((a, b) => a - b);
    return { max: sorted.at(-1) ?? 0, median: sorted[Math.floor(sorted.length / 2)] ?? 0 };
  };
  (async () => {
    await frame();
    for (let i = 0; i <= jumps; i += 1) {
      pane.scrollTop = Math.round((max * i) / jumps);
      stats.jumps += 1;
      const startAt = performance.now();
      last = startAt;
      phase = 'jump';
      let frames = 0;
      do { await frame(); frames += 1; } while (!covered() && frames < 60);
      phase = null;
      if (!covered()) stats.uncoveredJumps += 1;
      stats.maxSettleFrames = Math.max(stats.maxSettleFrames, frames);
      stats.longestJumpAt = Math.max(stats.longestJumpAt, performance.now() - startAt);
    }
    stats.reachedBottom = Math.abs(pane.scrollTop - max) < 2 && covered();
    const from = Math.round(max / 2);
    pane.scrollTop = from;
    await frame(); await frame(); await frame();
    phase = 'steady';
    for (let i = 1; i <= steadyFrames; i += 1) {
      pane.scrollTop = from + i * steadyStep;
      await frame();
      if (!covered()) stats.uncoveredSteadyFrames += 1;
    }
    phase = null;
    done({ ...stats, jumpGaps: summary(gaps.jump), steadyGaps: summary(gaps.steady), steadyFrames,
           steadyStep, itemCount, rowHeight, viewport: pane.clientHeight,
           panes: document.querySelectorAll('.results .kv-diff-pane').length });
  })().catch((e) => done({ error: String(e) }));
`;

/**
 * Watches the main thread while the query is typed: the gap between animation
 * frames, the wait from each key press in the field to the next frame, long
 * tasks where the engine reports them, and when the hit counter last changed.
 */
const MONITOR_START = `
  const field = document.querySelector('.kv-diff-search-field');
  const counter = document.querySelector('.kv-diff-search-counter');
  const m = (window.__kvMonitor = { running: true, gaps: [], keyWaits: [], pendingKeys: [],
    longTasks: [], longTaskSupport: false, counterChangedAt: null, keys: 0, maxGap: 0, maxGapAfterKey: 0 });
  field.addEventListener('keydown', () => { m.pendingKeys.push(performance.now()); m.keys += 1; }, true);
  new MutationObserver(() => { m.counterChangedAt = performance.now(); })
    .observe(counter, { childList: true, characterData: true, subtree: true });
  const types = (typeof PerformanceObserver !== 'undefined' && PerformanceObserver.supportedEntryTypes) || [];
  if (types.includes('longtask')) {
    m.longTaskSupport = true;
    new PerformanceObserver((list) => { for (const e of list.getEntries()) m.longTasks.push(e.duration); })
      .observe({ type: 'longtask' });
  }
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    m.gaps.push(now - last);
    if (now - last > m.maxGap) { m.maxGap = now - last; m.maxGapAfterKey = m.keys; }
    last = now;
    for (const k of m.pendingKeys) m.keyWaits.push(now - k);
    m.pendingKeys = [];
    if (m.running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
`;

const MONITOR_STOP = `
  const m = window.__kvMonitor;
  m.running = false;
  const max = (xs) => xs.reduce((a, b) => Math.max(a, b), 0);
  const sorted = [...m.gaps].sort((a, b) => a - b);
  return { frames: m.gaps.length, maxGap: max(m.gaps), p95Gap: sorted[Math.floor(sorted.length * 0.95)] ?? 0,
           over50: m.gaps.filter((g) => g > 50).length, maxGapAfterKey: m.maxGapAfterKey, maxKeyWait: max(m.keyWaits), keys: m.keys,
           longTaskSupport: m.longTaskSupport, maxLongTask: max(m.longTasks), longTasks: m.longTasks.length,
           counterChangedAt: m.counterChangedAt, now: performance.now(),
           counter: document.querySelector('.kv-diff-search-counter').textContent };
`;

// ---------------------------------------------------------------- steps

interface Arrival {
  readonly kind: string;
  readonly freeBefore: number;
  readonly at: number;
  readonly handled: number;
}

interface FirstRows {
  readonly clickAt: number | null;
  readonly messages: Arrival[];
  readonly rowsInDom: number | null;
  readonly rowsFrame: number | null;
  readonly rowsPainted: number | null;
  readonly rowsPresented: number | null;
}

interface GapSummary {
  readonly max: number;
  readonly median: number;
}

interface ScrollStats {
  readonly error?: string;
  readonly jumps: number;
  readonly uncoveredJumps: number;
  readonly uncoveredSteadyFrames: number;
  readonly maxRows: number;
  readonly maxPaneRows: number;
  readonly maxElements: number;
  readonly maxSettleFrames: number;
  readonly reachedBottom: boolean;
  /** From setting the position to the first frame with the viewport covered. */
  readonly longestJumpAt: number;
  readonly jumpGaps: GapSummary;
  readonly steadyGaps: GapSummary;
  readonly steadyFrames: number;
  readonly steadyStep: number;
  readonly itemCount: number;
  readonly rowHeight: number;
  readonly viewport: number;
  readonly panes: number;
}

interface TypingStats {
  readonly frames: number;
  readonly maxGap: number;
  readonly p95Gap: number;
  readonly over50: number;
  /** How many keys had been pressed when the longest gap ended. */
  readonly maxGapAfterKey: number;
  readonly maxKeyWait: number;
  readonly keys: number;
  readonly longTaskSupport: boolean;
  readonly maxLongTask: number;
  readonly longTasks: number;
  readonly counterChangedAt: number | null;
  readonly now: number;
  readonly counter: string;
}

const ms = (x: number) => `${Math.round(x)} ms`;

function onPath(command: string): boolean {
  return (process.env.PATH ?? '')
    .split(delimiter)
    .some((dir) => dir !== '' && existsSync(join(dir, command)));
}

/** Why the benchmark cannot run here, or null when it can. */
function missing(): string | null {
  if (!existsSync(PROGRAM)) return 'build/native/kelvorin is missing (build the program first)';
  if (!onPath('WebKitWebDriver')) return 'WebKitWebDriver is not installed';
  if (!process.env.DISPLAY) return 'no display (run it under xvfb-run)';
  return null;
}

async function paste(session: Session, side: 'left' | 'right', text: string): Promise<void> {
  await session.execute(
    `const field = document.querySelector('.input-slot[data-side="' + arguments[0] + '"] textarea');
     const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
     setValue.call(field, arguments[1]);
     field.dispatchEvent(new Event('input', { bubbles: true }));`,
    [side, text],
  );
}

async function pressKeys(driver: Driver, session: Session, keys: string[]): Promise<void> {
  const actions = [
    ...keys.map((value) => ({ type: 'keyDown', value })),
    ...[...keys].reverse().map((value) => ({ type: 'keyUp', value })),
  ];
  await driver.request('POST', `/session/${session.id}/actions`, {
    actions: [{ type: 'key', id: 'keyboard', actions }],
  });
  await driver.request('DELETE', `/session/${session.id}/actions`);
}

async function loadAndCompare(session: Session): Promise<{ rows: number; first: FirstRows }> {
  const { left, right } = inputTexts();
  await session.waitFor(() =>
    session.execute<boolean>('return document.querySelectorAll(".input-slot-text").length === 2'),
  );
  await paste(session, 'left', left);
  await paste(session, 'right', right);
  await session.waitFor(
    () =>
      session.execute<boolean>(
        `return (document.querySelector('.intake-status')?.textContent ?? '').includes('比較できます')`,
      ),
    60000,
  );
  await session.execute(INSTRUMENT);
  await session.click('.intake-footer .primary-button');
  await session.waitFor(
    () =>
      session.execute<boolean>(
        `return !!document.querySelector('.worker-failure') || window.__kvBench.rowsPresented !== null`,
      ),
    180000,
  );
  const failure = await session.execute<string | null>(
    `return document.querySelector('.worker-failure')?.textContent ?? null`,
  );
  if (failure !== null) throw new Error(`the comparison failed in the window: ${failure}`);
  const first = await session.execute<FirstRows>('return window.__kvBench');
  const rows = await session.execute<number>(
    `return Number(document.querySelector('.results .kv-diff-table').getAttribute('aria-rowcount'))`,
  );
  return { rows, first };
}

async function typeQuery(driver: Driver, session: Session): Promise<TypingStats> {
  // Ctrl+F is taken by the view only outside editable fields.
  await session.execute('document.activeElement?.blur?.()');
  await pressKeys(driver, session, [CONTROL, 'f']);
  await session.waitFor(() =>
    session.execute<boolean>(
      `return document.activeElement === document.querySelector('.kv-diff-search-field')`,
    ),
  );
  const field = await session.find('.kv-diff-search-field');
  await session.execute(MONITOR_START);
  for (const ch of QUERY) {
    await driver.request('POST', `/session/${session.id}/element/${field}/value`, { text: ch });
    await sleep(KEY_PAUSE_MS);
  }
  // The hits follow the query with a lag: wait until the counter has settled.
  await session.waitFor(
    () =>
      session.execute<boolean>(
        `const m = window.__kvMonitor;
         return m.counterChangedAt !== null && performance.now() - m.counterChangedAt > 1000
           && document.querySelector('.kv-diff-search-field').value === arguments[0];`,
        [QUERY],
      ),
    120000,
  );
  return session.execute<TypingStats>(MONITOR_STOP);
}

async function idleGap(session: Session): Promise<number> {
  return session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     let last = performance.now(), max = 0;
     const until = last + 1000;
     const tick = () => {
       const now = performance.now();
       max = Math.max(max, now - last);
       last = now;
       if (now < until) requestAnimationFrame(tick); else done(max);
     };
     requestAnimationFrame(tick);`,
  );
}

async function main(): Promise<void> {
  const why = missing();
  if (why !== null) {
    skipped(`diff view 100k: skipped, ${why}`);
    return;
  }
  const driver = await Driver.start();
  let session: Session | null = null;
  try {
    session = await driver.open();
    await driver.request('POST', `/session/${session.id}/timeouts`, { script: 600000 });
    await driver
      .request('POST', `/session/${session.id}/window/rect`, { width: 1400, height: 900 })
      .catch(() => undefined);

    const { rows, first } = await loadAndCompare(session);
    const result = first.messages.filter((m) => m.kind === 'result').at(-1);
    const { rowsInDom, rowsFrame, rowsPainted, rowsPresented } = first;
    if (!result || rowsInDom === null || rowsFrame === null || rowsPainted === null) {
      throw new Error(
        `the result message or the first rows were not seen: ${JSON.stringify(first)}`,
      );
    }
    if (rowsPresented === null) throw new Error('no frame followed the first rows');

    const scroll = await session.executeAsync<ScrollStats>(SCROLL, [
      sized(400, 4),
      sized(300, 3),
      90,
    ]);
    if (scroll.error) throw new Error(`scrolling failed: ${scroll.error}`);
    const shot = process.env.KELVORIN_BENCH_SCREENSHOT;
    if (shot) writeFileSync(shot, await session.screenshot());

    const idle = await idleGap(session);
    const typing = await typeQuery(driver, session);
    if (shot) writeFileSync(shot.replace(/(\.png)?$/, '-search.png'), await session.screenshot());

    const seconds = (x: number) => `${(x / 1000).toFixed(2)} s`;
    const count = (x: number) => x.toLocaleString('en-US');
    console.log(
      `diff view 100k: first rows ${seconds(rowsPresented - result.at)} after result, ` +
        `rows in document ≤ ${scroll.maxRows} while scrolling, ` +
        `longest stall while typing ${ms(typing.maxGap)}`,
    );
    console.log(
      `  first rows: ${count(rows)} rows, "比較する" to the result message ${ms(result.at - (first.clickAt ?? result.at))}; ` +
        `from the message: handled ${ms(result.handled - result.at)}, rows in the document ${ms(rowsInDom - result.at)}, ` +
        `frame with them ${ms(rowsFrame - result.at)}, painted by the page ${ms(rowsPainted - result.at)}, ` +
        `next frame (on screen by then) ${ms(rowsPresented - result.at)}; ` +
        `the page was busy receiving it for ${ms(result.at - result.freeBefore)} before the message`,
    );
    console.log(
      `  scrolling: ${scroll.panes} panes of ${scroll.viewport} px over ${count(scroll.itemCount)} items of ${scroll.rowHeight} px; ` +
        `rows per pane ≤ ${scroll.maxPaneRows}, elements in document ≤ ${count(scroll.maxElements)}; ` +
        `${scroll.jumps} jumps top to bottom (bottom reached: ${scroll.reachedBottom ? 'yes' : 'no'}): ` +
        `covered within ${scroll.maxSettleFrames} frames, at most ${ms(scroll.longestJumpAt)}, ` +
        `frame gap median ${ms(scroll.jumpGaps.median)} max ${ms(scroll.jumpGaps.max)}, left uncovered ${scroll.uncoveredJumps}; ` +
        `${scroll.steadyFrames} frames at ${scroll.steadyStep} px: frame gap median ${ms(scroll.steadyGaps.median)} ` +
        `max ${ms(scroll.steadyGaps.max)}, frames with blank rows ${scroll.uncoveredSteadyFrames}`,
    );
    console.log(
      `  typing "${QUERY}" (${typing.keys} keys, ${KEY_PAUSE_MS} ms apart): longest frame gap ${ms(typing.maxGap)} ` +
        `after key ${typing.maxGapAfterKey} "${QUERY.slice(0, typing.maxGapAfterKey)}" ` +
        `(idle before ${ms(idle)}, p95 ${ms(typing.p95Gap)}, ${typing.over50} gaps over 50 ms), ` +
        `longest key-to-frame wait ${ms(typing.maxKeyWait)}, ` +
        `long tasks ${typing.longTaskSupport ? `${typing.longTasks}, longest ${ms(typing.maxLongTask)}` : 'not reported by this engine'}; ` +
        `counter "${typing.counter}"`,
    );
  } finally {
    await session?.close().catch(() => undefined);
    await driver.stop();
    rmSync(driver.home, { recursive: true, force: true });
  }
}

await main();
