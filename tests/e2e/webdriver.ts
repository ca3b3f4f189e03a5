// A small W3C WebDriver client for driving the real program through
// WebKitWebDriver under a virtual display.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { afterAll, beforeAll, beforeEach } from 'vitest';
import { createServer } from 'node:net';
import {
  existsSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

// KELVORIN_PROGRAM lets a second build (another build directory) be tested beside the main one.
export const PROGRAM = resolve(
  process.env.KELVORIN_PROGRAM ?? resolve(import.meta.dirname, '../../build/native/kelvorin'),
);

async function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => ok(port));
    });
  });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export class Driver {
  /** Every session opened here, so that stop() can close one a caller left open. */
  private readonly sessions: string[] = [];

  private constructor(
    private readonly process: ChildProcess,
    readonly base: string,
    readonly home: string,
  ) {}

  /** Starts WebKitWebDriver with a fresh per-run data home for the program. */
  static async start(): Promise<Driver> {
    const port = await freePort();
    const home = mkdtempSync(join(tmpdir(), 'kelvorin-e2e-'));
    const child = spawn('WebKitWebDriver', [`--port=${port}`], {
      stdio: ['ignore', 'ignore', 'inherit'],
      env: dataHomeEnv(home),
    });
    const driver = new Driver(child, `http://127.0.0.1:${port}`, home);
    for (let i = 0; i < 100; i++) {
      try {
        const r = await fetch(`${driver.base}/status`);
        if (r.ok) return driver;
      } catch {
        // not listening yet
      }
      await sleep(100);
    }
    child.kill();
    throw new Error('WebKitWebDriver did not start');
  }

  /**
   * Ends WebKitWebDriver and removes the run's data home (kept with
   * KELVORIN_E2E_KEEP=1) once no process of the run is left to write there:
   * the program's web and network processes outlive the driver for a moment
   * and still write their caches (the shader cache among them).
   */
  async stop(): Promise<void> {
    // A session left open keeps its program running after the driver ends.
    for (const id of this.sessions.splice(0)) {
      await this.request('DELETE', `/session/${id}`).catch(() => undefined);
    }
    this.process.kill();
    // The driver takes the program it started with it, unless a session is
    // still open; what is left of this run then is ended here.
    await processesGone(this.home, 10000).catch(async () => {
      for (const pid of processesOn(this.home)) {
        try {
          process.kill(pid, 'SIGTERM');
        } catch {
          // already gone
        }
      }
      await processesGone(this.home, 10000);
    });
    if (process.env.KELVORIN_E2E_KEEP === '1') return;
    rmSync(this.home, { recursive: true, force: true });
  }

  /** The WebKitWebDriver process, which carries the data home in its environment too. */
  get pid(): number | undefined {
    return this.process.pid;
  }

  async request(method: string, path: string, body?: unknown): Promise<unknown> {
    const r = await fetch(`${this.base}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await r.json()) as { value: unknown };
    if (!r.ok) {
      const v = json.value as { error?: string; message?: string };
      throw new Error(`WebDriver ${method} ${path}: ${v.error ?? r.status} ${v.message ?? ''}`);
    }
    return json.value;
  }

  /** Launches the program under automation and waits for its page to load. */
  async open(): Promise<Session> {
    const value = (await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: PROGRAM, args: ['--automation'] },
        },
      },
    })) as { sessionId: string };
    this.sessions.push(value.sessionId);
    const session = new Session(this, value.sessionId);
    await session.waitFor(() =>
      session.execute<boolean>(
        'return document.readyState === "complete" && !!document.querySelector(".app-shell")',
      ),
    );
    return session;
  }
}

/** WebDriver key code points. */
export const Keys = {
  alt: '\uE00A',
  control: '\uE009',
  shift: '\uE008',
  enter: '\uE007',
  escape: '\uE00C',
  up: '\uE013',
  down: '\uE015',
} as const;

export class Session {
  constructor(
    private readonly driver: Driver,
    readonly id: string,
  ) {}

  private path(p: string): string {
    return `/session/${this.id}${p}`;
  }

  async close(): Promise<void> {
    await this.driver.request('DELETE', this.path(''));
  }

  async title(): Promise<string> {
    return (await this.driver.request('GET', this.path('/title'))) as string;
  }

  async execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return (await this.driver.request('POST', this.path('/execute/sync'), { script, args })) as T;
  }

  /** Runs an async script; it must call `arguments[arguments.length - 1](value)`. */
  async executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return (await this.driver.request('POST', this.path('/execute/async'), { script, args })) as T;
  }

  /** Calls a native command from the page and returns {ok} or {error}. */
  /** Calls a native command directly; the host answers with the result's JSON text. */
  async invoke(command: string, args: unknown): Promise<{ ok?: unknown; error?: string }> {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.kelvorin.postMessage({ command: arguments[0], args: arguments[1] })
         .then((v) => done({ ok: JSON.parse(v) }), (e) => done({ error: e.message }));`,
      [command, args],
    );
  }

  async find(css: string): Promise<string> {
    const v = (await this.driver.request('POST', this.path('/element'), {
      using: 'css selector',
      value: css,
    })) as Record<string, string>;
    const id = v[ELEMENT_KEY];
    if (!id) throw new Error(`no element for ${css}`);
    return id;
  }

  async findXPath(xpath: string): Promise<string> {
    const v = (await this.driver.request('POST', this.path('/element'), {
      using: 'xpath',
      value: xpath,
    })) as Record<string, string>;
    const id = v[ELEMENT_KEY];
    if (!id) throw new Error(`no element for ${xpath}`);
    return id;
  }

  async clickXPath(xpath: string): Promise<void> {
    await this.driver.request(
      'POST',
      this.path(`/element/${await this.findXPath(xpath)}/click`),
      {},
    );
  }

  /** Sends keys to an element, as typing into it would (WebDriver's element send keys). */
  async sendKeys(css: string, text: string): Promise<void> {
    await this.driver.request('POST', this.path(`/element/${await this.find(css)}/value`), {
      text,
    });
  }

  async click(css: string): Promise<void> {
    await this.driver.request('POST', this.path(`/element/${await this.find(css)}/click`), {});
  }

  async text(css: string): Promise<string> {
    return (await this.driver.request(
      'GET',
      this.path(`/element/${await this.find(css)}/text`),
    )) as string;
  }

  /**
   * Presses a chord through the input actions of WebDriver: every key goes down in
   * order and comes up in reverse, as a person pressing Alt+↓ would.
   * Use the WebDriver key code points, such as Keys.alt and Keys.down.
   */
  async chord(...keys: string[]): Promise<void> {
    const down = keys.map((value) => ({ type: 'keyDown', value }));
    const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
    await this.driver.request('POST', this.path('/actions'), {
      actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }],
    });
    await this.driver.request('DELETE', this.path('/actions'));
  }

  /** Types text into the focused element. */
  async typeText(text: string): Promise<void> {
    const actions = [...text].flatMap((value) => [
      { type: 'keyDown', value },
      { type: 'keyUp', value },
    ]);
    await this.driver.request('POST', this.path('/actions'), {
      actions: [{ type: 'key', id: 'keyboard', actions }],
    });
  }

  /**
   * PNG bytes of the window, once what the page now holds is painted. They
   * are read from the display, by the program's own window, rather than asked
   * of the automation: a window painted without the engine's compositor never
   * answers that request on some screens. The window is raised first (other
   * runs may share the display) and read until two reads agree, since its last
   * frame can still be on its way to the screen.
   */
  async screenshot(): Promise<Buffer> {
    const size = await this.executeAsync<[number, number]>(
      `const done = arguments[arguments.length - 1];
       requestAnimationFrame(() => requestAnimationFrame(() => done([innerWidth, innerHeight])));`,
    );
    const window = programWindow(this.driver.home, size);
    execFileSync('xdotool', ['windowraise', window]);
    let last = Buffer.alloc(0);
    for (let read = 0; read < 20; read += 1) {
      const shot = execFileSync('import', ['-window', window, 'png:-'], {
        maxBuffer: 256 * 1024 * 1024,
      });
      if (shot.equals(last)) return shot;
      last = shot;
    }
    return last;
  }

  /** Clicks the point (x, y) of the viewport with the mouse, as a person would there. */
  async clickPoint(x: number, y: number): Promise<void> {
    await this.driver.request('POST', this.path('/actions'), {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            { type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y) },
            { type: 'pointerDown', button: 0 },
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
    await this.driver.request('DELETE', this.path('/actions'));
  }

  async waitFor(check: () => Promise<boolean>, timeoutMs = 30000): Promise<void> {
    const until = Date.now() + timeoutMs;
    for (;;) {
      try {
        if (await check()) return;
      } catch {
        // the page may still be loading
      }
      if (Date.now() > until) throw new Error('timed out waiting for the page');
      await sleep(100);
    }
  }
}

/**
 * One run of the program for a test file: started before its tests (and before
 * the file's own beforeAll hooks), ended after them.
 */
/**
 * The program without automation, on a data home of the tests (as a user
 * starts it): for what WebDriver cannot reach, such as the desktop's dialogs
 * and the window's close button. The caller ends it.
 */
export function startWithoutAutomation(home: string): ChildProcess {
  return spawn(PROGRAM, [], { stdio: 'ignore', env: dataHomeEnv(home) });
}

/** Process ids whose environment holds `entry` (a NAME=value line), this one's children included. */
function processesWith(entry: string): number[] {
  const found: number[] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${name}/environ`, 'latin1').split('\0').includes(entry)) {
        found.push(Number(name));
      }
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

/** The processes started on the data home `home`: each carries it in its environment (see dataHomeEnv). */
export const processesOn = (home: string): number[] =>
  processesWith(`XDG_DATA_HOME=${join(home, 'data')}`);

/**
 * Waits until every process started on the data home `home` has ended: each
 * carries the home in its environment (see dataHomeEnv), whoever started it.
 */
export async function processesGone(home: string, timeoutMs = 30000): Promise<void> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const left = processesOn(home);
    if (left.length === 0) return;
    if (Date.now() > until) {
      throw new Error(`processes ${left.join(', ')} still run on the data home ${home}`);
    }
    await sleep(50);
  }
}

/** The environment that gives the program its data, cache and settings under `home`. */
function dataHomeEnv(home: string): NodeJS.ProcessEnv {
  return {
    ...process.env,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
  };
}

export class ProgramRun {
  private current: { driver: Driver; session: Session } | null = null;

  private get started(): { driver: Driver; session: Session } {
    if (!this.current) throw new Error('the program is not running');
    return this.current;
  }

  get driver(): Driver {
    return this.started.driver;
  }

  get session(): Session {
    return this.started.session;
  }

  /** The run's data home, where files for the program and screenshots go. */
  get home(): string {
    return this.started.driver.home;
  }

  async start(): Promise<void> {
    const driver = await Driver.start();
    this.current = { driver, session: await driver.open() };
  }

  /** Closes the window and opens the program again with the same data home. */
  async restart(): Promise<void> {
    const { driver, session } = this.started;
    await session.close();
    this.current = { driver, session: await driver.open() };
  }

  /**
   * Closes the window and opens the program again on nothing stored: its data,
   * caches and settings under the data home are removed once it has ended,
   * while the other files there (a test's inputs, screenshots) stay.
   */
  async restartPristine(): Promise<void> {
    const { driver, session } = this.started;
    // A test may have closed the window itself.
    await session.close().catch(() => undefined);
    const until = Date.now() + 30000;
    while (processesOn(driver.home).some((pid) => pid !== driver.pid)) {
      if (Date.now() > until) throw new Error('the program did not end after its window closed');
      await sleep(50);
    }
    for (const dir of ['data', 'cache', 'config']) {
      rmSync(join(driver.home, dir), { recursive: true, force: true });
    }
    this.current = { driver, session: await driver.open() };
  }

  async stop(): Promise<void> {
    if (!this.current) return;
    await this.current.session.close().catch(() => undefined);
    await this.current.driver.stop();
    this.current = null;
  }

  async screenshot(name: string): Promise<void> {
    writeFileSync(join(this.home, name), await this.session.screenshot());
  }
}

export function runProgramForFile(): ProgramRun {
  const run = new ProgramRun();
  let first = true;
  beforeAll(() => run.start());
  // Every test after the first starts on the program restarted with nothing
  // stored, so that none depends on what another left: they pass in any order
  // (scripts/e2e.sh --sequence.shuffle).
  beforeEach(async () => {
    if (first) first = false;
    else await run.restartPristine();
  });
  afterAll(() => run.stop());
  return run;
}

/**
 * What the page keeps under `key` in its local storage, read from the store
 * on disk under the data home `home` (null while there is none): the page's
 * state, seen from a run without automation.
 */
export function storedItem(home: string, key: string): string | null {
  if (!/^[\w.-]+$/.test(key)) throw new Error(`not a storage key: ${key}`);
  const data = join(home, 'data');
  const stores = existsSync(data)
    ? readdirSync(data).flatMap((app) => {
        const dir = join(data, app, 'localstorage');
        return existsSync(dir)
          ? readdirSync(dir)
              .filter((name) => name.endsWith('.localstorage'))
              .map((name) => join(dir, name))
          : [];
      })
    : [];
  for (const store of stores) {
    try {
      const hex = execFileSync(
        'sqlite3',
        ['-readonly', store, `SELECT hex(value) FROM ItemTable WHERE key = '${key}'`],
        { encoding: 'utf8' },
      ).trim();
      // The store keeps values as UTF-16.
      if (hex) return Buffer.from(hex, 'hex').toString('utf16le');
    } catch {
      // the store is being created or written; the next look reads it
    }
  }
  return null;
}

/** Waits until the page has kept a value under `key` for which `check` holds; returns it. */
export async function waitForStoredItem(
  home: string,
  key: string,
  check: (value: string) => boolean,
  timeoutMs = 30000,
): Promise<string> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = storedItem(home, key);
    if (value !== null && check(value)) return value;
    if (Date.now() > until) throw new Error(`nothing fitting was stored under ${key}`);
    await sleep(100);
  }
}

/**
 * The X window of the program run on the data home `home` that shows its page:
 * the one of the program's process whose size is the page's (`size`, its
 * viewport), so that a dialog of the same process is not taken for it.
 */
export function programWindow(home: string, size: [number, number]): string {
  const program = processesOn(home).find((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === PROGRAM;
    } catch {
      return false;
    }
  });
  if (program === undefined) throw new Error('the program is not running');
  const windows = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(program)])
    .toString()
    .split('\n')
    .filter((id) => id !== '');
  const found = windows.find((id) => {
    const shape = execFileSync('xdotool', ['getwindowgeometry', '--shell', id]).toString();
    const width = Number(/^WIDTH=(\d+)$/mu.exec(shape)?.[1]);
    const height = Number(/^HEIGHT=(\d+)$/mu.exec(shape)?.[1]);
    return width === size[0] && height === size[1];
  });
  if (found === undefined) throw new Error(`no window of ${size[0]}×${size[1]} shows the page`);
  return found;
}
