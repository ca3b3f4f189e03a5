// What the window's processes hold at rest, with a 50,000-line pair opened
// from the command line (and how long that takes to the settled diff), and
// after a 100,000-line tab has been closed again, in each compositing mode.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, PROGRAM, Session } from '../../tests/e2e/webdriver';
import { rounds, sized } from '../benchSize';
import { describeMemory, programMemory, total, type ProcessMemory } from './processMemory';

const ACTIVE = '[role=tabpanel]:not([hidden])';
const SETTLED = `return !!document.querySelector("${ACTIVE} .kv-diff-row--modified, ${ACTIVE} .kv-diff-row--added") && !document.querySelector(".native-row--pending")`;
// The figures for the peer, measured on this machine (never run here).
const PEER_RSS = 236;
const PEER_PSS = 131;
const PEER_SECONDS = [4.7, 4.9];
const MIB = 1024 * 1024;

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Numbered lines, 1 % of them changed on the right. */
function pair(dir: string, lines: number): [string, string] {
  const left: string[] = [];
  const right: string[] = [];
  for (let i = 0; i < lines; i += 1) {
    const line = `line ${i} value=${(i * 7919) % 100003} 測定用のテキスト`;
    left.push(line);
    right.push(i % 100 === 37 ? `変更された行 ${i}` : line);
  }
  const paths: [string, string] = [join(dir, `left-${lines}.txt`), join(dir, `right-${lines}.txt`)];
  writeFileSync(paths[0], left.join('\n') + '\n');
  writeFileSync(paths[1], right.join('\n') + '\n');
  return paths;
}

async function launch(driver: Driver, args: string[]): Promise<Session> {
  const value = (await driver.request('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary: PROGRAM, args: ['--automation', ...args] },
      },
    },
  })) as { sessionId: string };
  return new Session(driver, value.sessionId);
}

async function until(session: Session, script: string, timeoutMs = 120000): Promise<void> {
  await session.waitFor(() => session.execute<boolean>(script).catch(() => false), timeoutMs);
}

/** What the processes hold once it stops moving (four reads a quarter second apart within 1 MiB). */
async function settledMemory(home: string): Promise<ProcessMemory[]> {
  let last = programMemory(home);
  let steady = 0;
  for (let read = 0; read < 120 && steady < 4; read += 1) {
    await sleep(250);
    const now = programMemory(home);
    steady = Math.abs(total(now).rss - total(last).rss) < MIB ? steady + 1 : 0;
    last = now;
  }
  return last;
}

type Run = {
  idle: ProcessMemory[];
  opened: ProcessMemory[];
  seconds: number;
  big: ProcessMemory[];
  closed: ProcessMemory[];
};

async function measure(
  compositing: string,
  files50k: [string, string],
  files100k: [string, string],
): Promise<Run> {
  const driver = await Driver.start();
  try {
    const config = join(driver.home, 'config', 'dev.kelvorin.Workbench');
    mkdirSync(config, { recursive: true });
    writeFileSync(join(config, 'display.conf'), `compositing=${compositing}\n`);

    // At rest: the window on its intake.
    let session = await launch(driver, []);
    await until(session, 'return document.querySelectorAll(".input-slot").length === 2');
    const idle = await settledMemory(driver.home);
    // A 100,000-line tab, then closed again.
    await session.close();
    session = await launch(driver, files100k);
    await until(session, SETTLED);
    const big = await settledMemory(driver.home);
    await session.execute(
      `document.querySelector('.tab-button[aria-selected="true"] + .tab-close').click()`,
    );
    await until(session, `return !document.querySelector("${ACTIVE} .kv-diff-row--modified")`);
    const closed = await settledMemory(driver.home);
    await session.close();

    // The 50,000-line pair from the command line, launch to the settled diff.
    const start = Date.now();
    session = await launch(driver, files50k);
    await until(session, SETTLED);
    const seconds = (Date.now() - start) / 1000;
    const opened = await settledMemory(driver.home);
    await session.close();
    return { idle, opened, seconds, big, closed };
  } finally {
    await driver.stop();
  }
}

const spread = (values: number[], digits = 0) =>
  `${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)}`;

export async function windowMemory(dir: string): Promise<void> {
  const files50k = pair(dir, sized(50000, 500));
  const files100k = pair(dir, sized(100000, 1000));
  const modes = (process.env.KV_BENCH_COMPOSITING ?? 'never,on-demand').split(',');
  const runs = new Map<string, Run[]>(modes.map((m) => [m, []]));
  // Modes alternate, so that the machine's load falls on each alike.
  for (let round = 0; round < rounds(3); round += 1) {
    for (const mode of modes) runs.get(mode)!.push(await measure(mode, files50k, files100k));
  }
  for (const [mode, list] of runs) {
    console.log(`compositing=${mode}:`);
    for (const run of list) {
      console.log(`  at rest: ${describeMemory(run.idle)}`);
      console.log(`  50k pair from the command line, settled: ${describeMemory(run.opened)}`);
      console.log(
        `  100k tab open: ${describeMemory(run.big)}; closed: ${describeMemory(run.closed)}`,
      );
    }
    const idle = list.map((r) => total(r.idle).rss / MIB);
    const opened = list.map((r) => total(r.opened).rss / MIB);
    const openedPss = list.map((r) => total(r.opened).pss / MIB);
    const seconds = list.map((r) => r.seconds);
    const back = list.map((r) => total(r.closed).rss / total(r.idle).rss);
    console.log(
      `  at rest ${spread(idle)} MiB RSS (goal ≤ 300); ` +
        `50k pair launch to settled diff ${spread(seconds, 2)} s (peer ${PEER_SECONDS.join('–')} s, ratio ${spread(
          seconds.map((s) => s / PEER_SECONDS[0]!),
          2,
        )}, goal ≤ 0.25), ` +
        `${spread(opened)} MiB RSS / ${spread(openedPss)} PSS (peer ${PEER_RSS} / ${PEER_PSS}, ratio ${spread(
          opened.map((m) => m / PEER_RSS),
          2,
        )}, goal ≤ 1.5); ` +
        `after closing the 100k tab ${spread(
          back.map((b) => (b - 1) * 100),
          0,
        )} % over rest (goal ≤ 10)`,
    );
  }
}
