// Two large text files through the native engine in the real program window,
// beside GNU `diff --minimal` on the same files in the same run:
// - from "比較する" to the first rows on screen, and the jump to the last
//   change (End, then Alt+↑), each against diff's whole run;
// - the web process's memory while the result is scrolled from top to
//   bottom, and the rows the page holds meanwhile;
// - the native process's peak memory against the two files' size.
// The files are made here: lines of about 64 bytes, 1 % of them changed.
//   xvfb-run -a dbus-run-session -- npx tsx bench/e2e/largeText.bench.ts
// KELVORIN_BENCH_LARGE_MIB sets each file's size (default 1024), KELVORIN_BENCH_DIFF_CAP_S
// the longest diff --minimal may run (default 300).
import { execFileSync, spawnSync } from 'node:child_process';
import {
  closeSync,
  existsSync,
  openSync,
  readdirSync,
  readFileSync,
  statSync,
  writeSync,
} from 'node:fs';
import { delimiter, join } from 'node:path';
import { choosePath as chooseFile } from '../../tests/e2e/nativeDialogs';
import { Driver, PROGRAM, type Session } from '../../tests/e2e/webdriver';
import { SMOKE, sized, skipped } from '../benchSize';

const MIB = Number(process.env.KELVORIN_BENCH_LARGE_MIB ?? (SMOKE ? 1 : 1024));
const CHANGE_EVERY = 100;
const SCROLL_STEPS = sized(120, 5);
const DIFF_CAP_S = Number(process.env.KELVORIN_BENCH_DIFF_CAP_S ?? 300);

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const seconds = (ms: number) => `${(ms / 1000).toFixed(2)} s`;
const mib = (bytes: number) => `${(bytes / 1048576).toFixed(0)} MiB`;

// ---------------------------------------------------------------- inputs

/** Writes both files line by line in large buffers; returns the line count. */
function writeInputs(left: string, right: string, bytes: number): number {
  const l = openSync(left, 'w');
  const r = openSync(right, 'w');
  let written = 0;
  let line = 0;
  const words = ['alpha', 'beta', 'gamma', 'delta', 'epsilon', 'omega'];
  while (written < bytes) {
    const a: string[] = [];
    const b: string[] = [];
    for (let k = 0; k < 20000; k += 1, line += 1) {
      // About 80 bytes a line keeps a gigabyte well below the engine's 20,000,000-line limit.
      const text = `${String(line).padStart(9, '0')} ${words[line % 6]} ${(line * 2654435761) % 4294967296} record of the large text benchmark, kept`;
      a.push(text);
      b.push(line % CHANGE_EVERY === 37 ? `${text} changed` : text);
    }
    const chunkA = `${a.join('\n')}\n`;
    written += Buffer.byteLength(chunkA);
    writeSync(l, chunkA);
    writeSync(r, `${b.join('\n')}\n`);
  }
  closeSync(l);
  closeSync(r);
  return line;
}

/**
 * GNU diff's whole run and peak memory. It is stopped after the cap (its cost
 * grows with the product of the lines and the changes, so a gigabyte pair can
 * take far longer than the benchmark should); then its time is a lower bound.
 */
function diffMinimal(
  left: string,
  right: string,
): { ms: number; peakKiB: number; capped: boolean } {
  const run = spawnSync(
    '/usr/bin/time',
    ['-f', '%x %e %M', 'timeout', String(DIFF_CAP_S), 'diff', '--minimal', left, right],
    { stdio: ['ignore', 'ignore', 'pipe'], encoding: 'utf8', maxBuffer: 1 << 20 },
  );
  const last = run.stderr.trim().split('\n').pop() ?? '';
  const [code, secs, kib] = last.split(' ').map(Number);
  if (!Number.isFinite(secs) || !Number.isFinite(kib)) throw new Error(`diff --minimal: ${last}`);
  return { ms: secs! * 1000, peakKiB: kib!, capped: code === 124 };
}

// ---------------------------------------------------------------- processes

function statusField(pid: number, field: string): number {
  const text = readFileSync(`/proc/${pid}/status`, 'utf8');
  const match = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(text);
  return match ? Number(match[1]) * 1024 : 0;
}

function parentOf(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

/** The program's process and its web process, found by the program's path and parentage. */
function programProcesses(): { program: number; web: number } {
  const pids = readdirSync('/proc')
    .filter((d) => /^\d+$/.test(d))
    .map(Number);
  const cmd = (pid: number) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    } catch {
      return '';
    }
  };
  const program = pids.find((pid) => cmd(pid).split('\0')[0] === PROGRAM);
  if (program === undefined) throw new Error('the program process was not found');
  const web = pids.find((pid) => {
    try {
      return parentOf(pid) === program && cmd(pid).includes('WebKitWebProcess');
    } catch {
      return false;
    }
  });
  if (web === undefined) throw new Error('the web process was not found');
  return { program, web };
}

// ---------------------------------------------------------------- page steps

const INSTRUMENT = `
  const bench = (window.__kvLarge = { clickAt: null, rowsInDom: null, rowsPresented: null });
  document.addEventListener('click', (e) => {
    if (e.target.closest('button')?.textContent.includes('比較する')) bench.clickAt ??= performance.now();
  }, true);
  const observer = new MutationObserver(() => {
    if (bench.rowsInDom !== null) return;
    if (!document.querySelector('.native-scroller .kv-diff-row[data-row]')) return;
    bench.rowsInDom = performance.now();
    observer.disconnect();
    requestAnimationFrame(() => requestAnimationFrame(() => { bench.rowsPresented = performance.now(); }));
  });
  observer.observe(document.body, { childList: true, subtree: true });
`;

/**
 * Runs `act` in the page, then answers the time until `done` holds and two
 * frames passed. The page's policy forbids evaluating strings, so both are
 * written into the script itself.
 */
function timedScript(act: string, done: string, limitMs: number): string {
  return `
    const finish = arguments[arguments.length - 1];
    const start = performance.now();
    ${act};
    const poll = () => {
      if (${done}) {
        requestAnimationFrame(() => requestAnimationFrame(() => finish(performance.now() - start)));
      } else if (performance.now() - start > ${limitMs}) finish(-1);
      else setTimeout(poll, 2);
    };
    poll();
  `;
}

const SCROLL = `
  const [steps] = arguments;
  const finish = arguments[arguments.length - 1];
  const scroller = document.querySelector('.native-scroller');
  let maxHeld = 0, maxRows = 0, step = 0;
  const settled = () => !document.querySelector('.native-scroller .native-row--pending');
  const next = () => {
    maxHeld = Math.max(maxHeld, Number(scroller.dataset.heldRows));
    maxRows = Math.max(maxRows, document.querySelectorAll('.native-scroller .kv-diff-row').length);
    if (step > steps) { finish({ maxHeld, maxRows, steps }); return; }
    scroller.scrollTop = (step / steps) * (scroller.scrollHeight - scroller.clientHeight);
    step += 1;
    const started = performance.now();
    const wait = () => (settled() && performance.now() - started > 30) || performance.now() - started > 5000
      ? next() : setTimeout(wait, 5);
    setTimeout(wait, 5);
  };
  next();
`;

async function timed(session: Session, act: string, done: string, limitMs = 600000) {
  const ms = await session.executeAsync<number>(timedScript(act, done, limitMs));
  if (ms < 0) throw new Error(`timed out waiting for ${done}`);
  return ms;
}

async function clickSide(session: Session, side: 'left' | 'right'): Promise<void> {
  await session.execute(
    `const slot = document.querySelector('.input-slot[data-side="' + arguments[0] + '"]');
     [...slot.querySelectorAll('button')].find((b) => b.textContent.includes('大容量テキスト')).click();`,
    [side],
  );
}

function missing(): string | null {
  const onPath = (c: string) =>
    (process.env.PATH ?? '').split(delimiter).some((d) => d !== '' && existsSync(join(d, c)));
  if (!existsSync(PROGRAM)) return `${PROGRAM} is not built`;
  if (!onPath('WebKitWebDriver')) return 'WebKitWebDriver is not installed';
  if (!onPath('xdotool')) return 'xdotool is not installed';
  if (!process.env.DISPLAY) return 'no display (run it under xvfb-run)';
  return null;
}

async function main(): Promise<void> {
  const why = missing();
  if (why !== null) {
    skipped(`large text: skipped, ${why}`);
    return;
  }
  const driver = await Driver.start();
  let session: Session | null = null;
  try {
    const left = join(driver.home, 'left.txt');
    const right = join(driver.home, 'right.txt');
    const lines = writeInputs(left, right, MIB * 1048576);
    const input = statSync(left).size + statSync(right).size;
    const peer = diffMinimal(left, right);

    session = await driver.open();
    await driver.request('POST', `/session/${session.id}/timeouts`, { script: 900000 });
    await driver
      .request('POST', `/session/${session.id}/window/rect`, { width: 1400, height: 900 })
      .catch(() => undefined);
    await clickSide(session, 'left');
    await chooseFile('左の大容量テキストを選択', left);
    await clickSide(session, 'right');
    await chooseFile('右の大容量テキストを選択', right);
    await session.waitFor(() =>
      session!.execute<boolean>('return document.querySelectorAll(".file-card-note").length === 2'),
    );
    const { program, web } = programProcesses();
    const programBefore = statusField(program, 'VmRSS');

    await session.execute(INSTRUMENT);
    await session.execute(
      `[...document.querySelectorAll('button')].find((b) => b.textContent.includes('比較する')).click();`,
    );
    await session.waitFor(async () => {
      const failure = await session!.execute<string | null>(
        'return document.querySelector(".worker-failure")?.innerText ?? null',
      );
      if (failure !== null) throw new Error(`the comparison failed: ${failure}`);
      return session!.execute<boolean>('return window.__kvLarge.rowsPresented !== null');
    }, 900000);
    const first = await session.execute<{ clickAt: number; rowsPresented: number }>(
      'return window.__kvLarge',
    );
    const firstRows = first.rowsPresented - first.clickAt;
    const programPeak = statusField(program, 'VmHWM');

    // The last change: End shows the bottom, Alt+↑ goes to the last change above it.
    const toBottom = await timed(
      session,
      `const s = document.querySelector('.native-scroller'); s.focus();
       s.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));`,
      `(() => { const s = document.querySelector('.native-scroller');
        const last = Number(s.dataset.totalRows) - 1;
        return !!s.querySelector('.kv-diff-row[data-row="' + last + '"]'); })()`,
    );
    const toLastChange = await timed(
      session,
      `window.dispatchEvent(new KeyboardEvent('keydown', { code: 'ArrowUp', key: 'ArrowUp', altKey: true, bubbles: true }));`,
      `!!document.querySelector('.native-scroller .kv-diff-row.is-active-hunk[data-row]')`,
    );
    const jump = toBottom + toLastChange;
    const lastChangeRow = await session.execute<string>(
      `return document.querySelector('.native-scroller .kv-diff-row.is-active-hunk').dataset.row`,
    );

    // Top to bottom, sampling the web process's memory meanwhile.
    await session.execute(
      `const s = document.querySelector('.native-scroller'); s.scrollTop = 0; s.dispatchEvent(new Event('scroll'));`,
    );
    await sleep(300);
    const webBefore = statusField(web, 'VmRSS');
    let webPeak = webBefore;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        webPeak = Math.max(webPeak, statusField(web, 'VmRSS'));
        await sleep(50);
      }
    })();
    const scroll = await session.executeAsync<{ maxHeld: number; maxRows: number; steps: number }>(
      SCROLL,
      [SCROLL_STEPS],
    );
    sampling = false;
    await sampler;
    const programAfter = statusField(program, 'VmHWM');

    const ratio = (x: number) => (x / peer.ms).toFixed(2);
    console.log(
      `large text ${MIB} MiB × 2 (${lines.toLocaleString('en-US')} lines each, 1 % changed): ` +
        `first rows ${seconds(firstRows)} after 比較する vs diff --minimal ${peer.capped ? '> ' : ''}${seconds(peer.ms)} (ratio ${peer.capped ? '< ' : ''}${ratio(firstRows)}); ` +
        `jump to the last change ${seconds(jump)} (ratio ${peer.capped ? '< ' : ''}${ratio(jump)})`,
    );
    console.log(
      `  jump: End to the bottom rows ${seconds(toBottom)}, Alt+↑ to the last change (row ${lastChangeRow}) ${seconds(toLastChange)}`,
    );
    console.log(
      `  scrolling top to bottom in ${scroll.steps} steps: rows held by the page ≤ ${scroll.maxHeld.toLocaleString('en-US')}, ` +
        `row elements ≤ ${scroll.maxRows}; web process RSS ${mib(webBefore)} before, peak ${mib(webPeak)} ` +
        `(+${mib(webPeak - webBefore)})`,
    );
    console.log(
      `  native process peak ${mib(Math.max(programPeak, programAfter))} for ${mib(input)} of input ` +
        `(${(Math.max(programPeak, programAfter) / input).toFixed(2)} ×; ${mib(programBefore)} before the job, ` +
        `growth ${((Math.max(programPeak, programAfter) - programBefore) / input).toFixed(2)} ×); ` +
        `diff --minimal peak ${mib(peer.peakKiB * 1024)} (${((peer.peakKiB * 1024) / input).toFixed(2)} ×)`,
    );
  } finally {
    await session?.close().catch(() => undefined);
    await driver.stop();
    execFileSync('rm', ['-rf', driver.home]);
  }
}

await main();
