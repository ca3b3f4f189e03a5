// Two folder comparisons in the real program window, each beside `diff -rq`
// on the same folders in the same run (warm cache: every tree is read once
// before anything is timed). The folders are chosen in the host's folder
// chooser; the time runs from "比較開始" to the counts on screen. Reported:
// both times and their ratio, the longest frame gap while comparing and until
// the first rows and the first pair's preview are drawn, the web
// process's growth, the native process's peak beside diff's, and the most row
// elements on the page while the whole list is scrolled.
//   small: 2 × 5,000 files of 40 KB, 2 % changed
//   large: 2 × 300,000 files of 1–8 KB in 3,000 folders, 0.1 % changed
// Run under a virtual display:
//   xvfb-run -a dbus-run-session -- npx tsx bench/e2e/folders.bench.ts
// FOLDER_BENCH_SCALE (0 to 1) shrinks both, FOLDER_BENCH_ONLY=small|large runs one.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { chooseFolderSide } from '../../tests/e2e/nativeDialogs';
import { Driver, processesOn, PROGRAM, type Session } from '../../tests/e2e/webdriver';
import { SMOKE, skipped } from '../benchSize';

const SCALE = Number(process.env.FOLDER_BENCH_SCALE ?? (SMOKE ? 0.001 : 1));
const ONLY = process.env.FOLDER_BENCH_ONLY;

interface Plan {
  readonly name: string;
  readonly files: number;
  readonly folders: number;
  readonly bytes: (f: number) => number;
  readonly changedEvery: number;
}

const PLANS: readonly Plan[] = [
  { name: 'small', files: 5000, folders: 1, bytes: () => 40 * 1024, changedEvery: 50 },
  {
    name: 'large',
    files: 300_000,
    folders: 3000,
    bytes: (f) => 1024 + ((f * 2654435761) % 7168),
    changedEvery: 1000,
  },
];

function makeFolders(plan: Plan, files: number, folders: number) {
  const root = mkdtempSync(join(tmpdir(), 'kelvorin-folder-bench-'));
  const left = join(root, 'left');
  const right = join(root, 'right');
  const base = 'lorem ipsum dolor sit amet, consectetur adipiscing elit\n'.repeat(200);
  // Folder names with no common beginning, and one folder's files in the side's
  // own folder: the chooser's location field completes a typed "left/" to the
  // beginning its folders share, or to its only folder.
  mkdirSync(left, { recursive: true });
  mkdirSync(right, { recursive: true });
  for (let d = 0; folders > 1 && d < folders; d++) {
    mkdirSync(join(left, `${d}`), { recursive: true });
    mkdirSync(join(right, `${d}`), { recursive: true });
  }
  for (let f = 0; f < files; f++) {
    const size = plan.bytes(f);
    const head = `file ${f}\n`;
    const text = head + base.slice(0, Math.max(0, size - head.length));
    const path = folders > 1 ? join(`${f % folders}`, `f${f}.txt`) : `f${f}.txt`;
    writeFileSync(join(left, path), text);
    const changed = f % plan.changedEvery === 7;
    writeFileSync(
      join(right, path),
      changed ? `changed ${f}\n${text.slice(head.length + 9)}` : text,
    );
  }
  return { root, left, right };
}

const onPath = (command: string) =>
  (process.env.PATH ?? '')
    .split(delimiter)
    .some((dir) => dir !== '' && existsSync(join(dir, command)));

/** Memory of this run's processes named so (others may run on the machine). */
function statusOf(name: RegExp, home: string): { rss: number; hwm: number } {
  let rss = 0;
  let hwm = 0;
  for (const pid of processesOn(home)) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      if (!name.test(status)) continue;
      rss = Math.max(rss, Number(/^VmRSS:\s*(\d+)/mu.exec(status)?.[1] ?? 0));
      hwm = Math.max(hwm, Number(/^VmHWM:\s*(\d+)/mu.exec(status)?.[1] ?? 0));
    } catch {
      // the process ended meanwhile
    }
  }
  return { rss, hwm };
}
const WEB = /^Name:\s*WebKitWebProces/mu;
const NATIVE = /^Name:\s*kelvorin$/mu;

/** diff -rq's time and peak memory (KiB), measured by a small Python parent. */
function runDiff(left: string, right: string): { ms: number; peakKiB: number; differ: number } {
  const script = `import resource, subprocess, sys, time
t = time.perf_counter()
r = subprocess.run(['diff', '-rq', sys.argv[1], sys.argv[2]], stdout=subprocess.PIPE)
ms = (time.perf_counter() - t) * 1000
print(ms, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, r.stdout.count(b'\\nFiles ') + r.stdout.startswith(b'Files '))`;
  const out = spawnSync('python3', ['-c', script, left, right], { encoding: 'utf8' });
  const [ms, peak, differ] = out.stdout.trim().split(' ').map(Number);
  return { ms: ms!, peakKiB: peak!, differ: differ! };
}

async function timeUntil(session: Session, script: string): Promise<number> {
  return session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const start = window.__kvStart ?? performance.now();
     const check = () => {
       if ((() => { ${script} })()) done(performance.now() - start);
       else requestAnimationFrame(check);
     };
     check();`,
  );
}

const FRAME_MONITOR = `
  window.__kvStall = { last: performance.now(), longest: 0, on: true };
  const tick = () => {
    const s = window.__kvStall;
    const now = performance.now();
    s.longest = Math.max(s.longest, now - s.last);
    s.last = now;
    if (s.on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

/**
 * Scrolls the whole list, a screen at a time (or in 400 even steps for a list
 * longer than that), letting each position draw; the most row elements seen at once.
 */
const SCROLL_ALL = `
  const done = arguments[arguments.length - 1];
  const list = document.querySelector('.folder-list');
  // A list the filter leaves empty (the smoke run's tiny trees may differ nowhere) shows a message.
  if (!list) return done(0);
  let most = 0;
  const step = () => {
    most = Math.max(most, document.querySelectorAll('.folder-row').length);
    if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1) return done(most);
    list.scrollTop += Math.max(list.clientHeight, list.scrollHeight / 400);
    requestAnimationFrame(() => requestAnimationFrame(step));
  };
  step();`;

/**
 * Chooses a side in the host's chooser and checks that the picker holds that
 * very folder: under a loaded machine a typed location can lose keys, and a
 * figure for some other folder would say nothing. Picked again, at most twice.
 */
async function pickFolder(session: Session, side: 'left' | 'right', path: string): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    await chooseFolderSide(session, side, path);
    const chosen = await session.executeAsync<string>(
      `const done = arguments[arguments.length - 1];
       const check = () => {
         const b = document.querySelector('.folder-picker-button[data-side="' + arguments[0] + '"]');
         if (b && !b.textContent.includes('選択中')) done(b.title);
         else requestAnimationFrame(check);
       };
       check();`,
      [side],
    );
    if (chosen === path) return;
    if (attempt === 3) throw new Error(`the ${side} picker holds ${chosen}, not ${path}`);
    console.log(`  (the ${side} chooser picked ${chosen || 'nothing'}; picking again)`);
  }
}

async function measure(plan: Plan): Promise<void> {
  const files = Math.max(10, Math.round(plan.files * SCALE));
  const folders = Math.max(1, Math.round(plan.folders * SCALE));
  const { root, left, right } = makeFolders(plan, files, folders);
  try {
    runDiff(left, right); // warms the cache for both
    const peer = runDiff(left, right);
    const driver = await Driver.start();
    try {
      const session = await driver.open();
      await driver.request('POST', `/session/${session.id}/timeouts`, { script: 1_800_000 });
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".mode-links")'),
      );
      await session.execute(
        `[...document.querySelectorAll('button')].find((b) => b.textContent.includes('フォルダを比較')).click()`,
      );
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".folder-view")'),
      );
      await pickFolder(session, 'left', left);
      await pickFolder(session, 'right', right);
      await session.waitFor(() =>
        session.execute<boolean>(
          `return [...document.querySelectorAll('button')].some((b) => b.textContent.includes('比較開始') && !b.disabled)`,
        ),
      );
      const webBefore = statusOf(WEB, driver.home);
      const nativeBefore = statusOf(NATIVE, driver.home);
      await session.execute(FRAME_MONITOR);
      await session.execute(
        `window.__kvStart = performance.now();
         [...document.querySelectorAll('button')].find((b) => b.textContent.includes('比較開始')).click()`,
      );
      const ms = await timeUntil(session, `return !!document.querySelector('.folder-counts')`);
      const gap = await session.execute<number>('return window.__kvStall.longest');
      const counts = await session.execute<string>(
        'return document.querySelector(".folder-counts").textContent',
      );
      // Then the first rows and the first pair's preview, drawn, and two frames after them.
      const settledMs = await timeUntil(
        session,
        `return !!document.querySelector('.folder-row:not(.folder-row--pending)') &&
           !document.querySelector('.folder-row--pending') &&
           (!!document.querySelector('.folder-preview-range') || !!document.querySelector('.folder-empty'))`,
      );
      const settledGap = await session.executeAsync<number>(
        `const done = arguments[arguments.length - 1];
         requestAnimationFrame(() => requestAnimationFrame(() => {
           window.__kvStall.on = false;
           done(window.__kvStall.longest);
         }));`,
      );
      const nativeAfter = statusOf(NATIVE, driver.home);
      const mostRows = await session.executeAsync<number>(SCROLL_ALL);
      const webAfter = statusOf(WEB, driver.home);
      const s = (x: number) => `${(x / 1000).toFixed(3)} s`;
      const mib = (k: number) => `${Math.round(k / 1024)} MiB`;
      console.log(`folders (${plan.name}): ${files} files per side in ${folders} folders`);
      console.log(
        `  diff -rq: ${s(peer.ms)} (${peer.differ} differing), peak ${mib(peer.peakKiB)}`,
      );
      console.log(`  window, 比較開始 to counts: ${s(ms)}; ${counts}`);
      console.log(`  ratio against diff -rq: ${(ms / peer.ms).toFixed(2)} (goal at most 1)`);
      console.log(`  longest frame gap while comparing: ${Math.round(gap)} ms (goal under 100 ms)`);
      console.log(
        `  first rows and preview drawn at ${s(settledMs)}; longest frame gap until then: ${Math.round(settledGap)} ms`,
      );
      console.log(
        `  web process: ${mib(webBefore.rss)} before, ${mib(webAfter.rss)} after scrolling the whole list (growth goal at most 150 MiB); at most ${mostRows} row elements`,
      );
      console.log(
        `  native process: peak ${mib(nativeAfter.hwm)} (${mib(nativeBefore.rss)} before the comparison) beside diff -rq's ${mib(peer.peakKiB)}`,
      );
      await driver.request('DELETE', `/session/${session.id}`).catch(() => undefined);
    } finally {
      await driver.stop();
    }
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

async function main(): Promise<void> {
  if (
    !existsSync(PROGRAM) ||
    !onPath('WebKitWebDriver') ||
    !onPath('xdotool') ||
    !process.env.DISPLAY
  ) {
    skipped('folders: skipped (program, WebKitWebDriver, xdotool or display missing)');
    return;
  }
  for (const plan of PLANS) if (!ONLY || ONLY === plan.name) await measure(plan);
}

await main();
