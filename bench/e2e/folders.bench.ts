// Two folders of 5,000 files (about 200 MiB per side, 2 % of files changed)
// read and compared in the real program window, beside `diff -rq` on the
// same folders in the same run: both times and their ratio, the longest
// main-thread stall while each side is taken in and while the comparison
// (which reads the files) runs, and the web process's peak memory. Run under
// a virtual display:
//   xvfb-run -a dbus-run-session -- npx tsx bench/e2e/folders.bench.ts
// FOLDER_BENCH_FILES and FOLDER_BENCH_KB make the folders smaller.
import { spawnSync } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { Driver, processesOn, PROGRAM, type Session } from '../../tests/e2e/webdriver';
import { sized, skipped } from '../benchSize';

const FILES = Number(process.env.FOLDER_BENCH_FILES ?? sized(5000, 20));
const KB = Number(process.env.FOLDER_BENCH_KB ?? 40);

function makeFolders(): { root: string; left: string; right: string } {
  const root = mkdtempSync(join(tmpdir(), 'kelvorin-folder-bench-'));
  const left = join(root, 'left');
  const right = join(root, 'right');
  mkdirSync(left);
  mkdirSync(right);
  const line = (f: number, i: number) =>
    `file ${f} line ${i}: ${'lorem ipsum dolor sit amet '.repeat(2)}\n`;
  const linesPerFile = Math.max(1, Math.round((KB * 1024) / line(0, 0).length));
  for (let f = 0; f < FILES; f++) {
    const lines = Array.from({ length: linesPerFile }, (_, i) => line(f, i));
    const text = lines.join('');
    const name = `f${String(f).padStart(5, '0')}.txt`;
    writeFileSync(join(left, name), text);
    if (f % 50 === 7) lines[Math.floor(linesPerFile / 2)] = `changed ${f}\n`;
    writeFileSync(join(right, name), lines.join(''));
  }
  return { root, left, right };
}

const onPath = (command: string) =>
  (process.env.PATH ?? '')
    .split(delimiter)
    .some((dir) => dir !== '' && existsSync(join(dir, command)));

/** The peak memory of this run's web process (others may run on the machine). */
function webProcessPeakKiB(home: string): number {
  let peak = 0;
  for (const pid of processesOn(home)) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      if (!/^Name:\s*WebKitWebProces/mu.test(status)) continue;
      const hwm = /^VmHWM:\s*(\d+)/mu.exec(status);
      if (hwm) peak = Math.max(peak, Number(hwm[1]));
    } catch {
      // the process ended meanwhile
    }
  }
  return peak;
}

const filesOf = (folder: string) =>
  readdirSync(folder)
    .map((name) => join(folder, name))
    .join('\n');

async function timeUntil(session: Session, script: string): Promise<number> {
  return session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const start = window.__kvStart ?? performance.now();
     const check = () => {
       if ((() => { ${script} })()) done(performance.now() - start);
       else setTimeout(check, 5);
     };
     check();`,
  );
}

const STALL_MONITOR = `
  window.__kvStall = { last: performance.now(), longest: 0, on: true };
  const tick = () => {
    const s = window.__kvStall;
    const now = performance.now();
    s.longest = Math.max(s.longest, now - s.last);
    s.last = now;
    if (s.on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

async function main(): Promise<void> {
  if (!existsSync(PROGRAM) || !onPath('WebKitWebDriver') || !process.env.DISPLAY) {
    skipped('folders: skipped (program, WebKitWebDriver or display missing)');
    return;
  }
  const { root, left, right } = makeFolders();
  try {
    const t0 = performance.now();
    const peer = spawnSync('diff', ['-rq', left, right], { encoding: 'utf8' });
    const peerMs = performance.now() - t0;
    const peerDiffering = peer.stdout.split('\n').filter((l) => l.startsWith('Files ')).length;

    const driver = await Driver.start();
    try {
      const session = await driver.open();
      await driver.request('POST', `/session/${session.id}/timeouts`, { script: 600000 });
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".mode-links")'),
      );
      await session.execute(
        `[...document.querySelectorAll('button')].find((b) => b.textContent.includes('フォルダを比較')).click()`,
      );
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".folder-view")'),
      );
      await session.execute(STALL_MONITOR);
      const readSide = async (side: 'left' | 'right', folder: string, expected: string) => {
        await session.execute('window.__kvStart = performance.now()');
        await session.sendKeys(`.folder-picker input[data-side="${side}"]`, filesOf(folder));
        return timeUntil(
          session,
          `return document.querySelector('.folder-picker input[data-side="${side}"]').closest('.folder-picker').textContent.includes('${expected}')`,
        );
      };
      const readLeft = await readSide('left', left, `${FILES} ファイル`);
      const readRight = await readSide('right', right, `${FILES} ファイル`);
      const stall = await session.execute<number>(
        'window.__kvStall.on = false; return window.__kvStall.longest',
      );
      await session.execute('window.__kvStart = performance.now()');
      await session.execute(
        `[...document.querySelectorAll('button')].find((b) => b.textContent.includes('比較開始')).click()`,
      );
      await session.execute(STALL_MONITOR);
      const compare = await timeUntil(session, `return !!document.querySelector('.folder-counts')`);
      const compareStall = await session.execute<number>(
        'window.__kvStall.on = false; return window.__kvStall.longest',
      );
      const counts = await session.execute<string>(
        'return document.querySelector(".folder-counts").textContent',
      );
      const peak = webProcessPeakKiB(driver.home);
      const ours = readLeft + readRight + compare;
      const s = (x: number) => `${(x / 1000).toFixed(2)} s`;
      console.log(`folders: ${FILES} files of ${KB} KB per side, 2 % changed`);
      console.log(`  diff -rq: ${s(peerMs)} (${peerDiffering} differing)`);
      console.log(
        `  window: take in left ${s(readLeft)}, right ${s(readRight)}, read and compare ${s(compare)}; ${counts}`,
      );
      console.log(`  ratio against diff -rq: ${(ours / peerMs).toFixed(2)} (goal at most 3)`);
      console.log(
        `  longest main-thread stall while taking the sides in: ${Math.round(stall)} ms (goal under 100 ms)`,
      );
      console.log(
        `  longest main-thread stall while comparing: ${Math.round(compareStall)} ms (goal under 100 ms)`,
      );
      console.log(`  web process peak memory: ${Math.round(peak / 1024)} MiB`);
      await driver.request('DELETE', `/session/${session.id}`).catch(() => undefined);
    } finally {
      await driver.stop();
    }
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

await main();
