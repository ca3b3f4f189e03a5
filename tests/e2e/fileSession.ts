// Set up before every end-to-end file (vitest.e2e.config.ts): the file gets a
// virtual display, a session bus and a home of its own, so that files run side
// by side share nothing. On one display, xdotool would type into another file's
// chooser and find its windows by their titles; on one bus, the program's
// window started without automation would take the single instance another
// file's window holds, and the keyring would be one for all. Everything the
// file writes goes under its own folder, removed after its tests once every
// process started there has ended: its temporary files too, since a path typed
// into a file chooser is completed against its neighbours, and another file's
// data home beside this one's would be one. The folder's name is short: the
// keyring makes a socket below it, and a socket's path has a bounded length.
import { spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll } from 'vitest';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Resolves with the first line `child` writes to the stream `fd`, or fails once it ends first. */
function firstLine(child: ChildProcess, fd: number, what: string): Promise<string> {
  const stream = child.stdio[fd] as NodeJS.ReadableStream;
  let text = '';
  let errors = '';
  child.stderr?.on('data', (chunk: Buffer) => (errors += chunk.toString('utf8')));
  return new Promise((ok, fail) => {
    stream.on('data', (chunk: Buffer) => {
      text += chunk.toString('utf8');
      const end = text.indexOf('\n');
      if (end >= 0) ok(text.slice(0, end).trim());
    });
    child.once('exit', (code) => fail(new Error(`${what} did not start (${code}): ${errors}`)));
  });
}

/** Process ids, other than this one, whose environment holds the line `entry`. */
function processesWith(entry: string): number[] {
  const found: number[] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      // An ended process its parent has not yet collected holds nothing any more.
      if (stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z')) continue;
      if (readFileSync(`/proc/${name}/environ`, 'latin1').split('\0').includes(entry)) {
        found.push(Number(name));
      }
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

const base = mkdtempSync(join(tmpdir(), 'kv-'));
const home = join(base, 'home');
const env: NodeJS.ProcessEnv = {
  ...process.env,
  HOME: home,
  TMPDIR: base,
  XDG_RUNTIME_DIR: join(base, 'run'),
  XDG_DATA_HOME: join(home, '.local/share'),
  XDG_CACHE_HOME: join(home, '.cache'),
  XDG_CONFIG_HOME: join(home, '.config'),
};
for (const dir of [home, env.XDG_RUNTIME_DIR!]) mkdirSync(dir, { recursive: true });
chmodSync(env.XDG_RUNTIME_DIR!, 0o700);

// The display server picks a free display itself and names it once it listens.
const xvfb = spawn(
  'Xvfb',
  ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
  { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe'] },
);
env.DISPLAY = `:${await firstLine(xvfb, 3, 'the virtual display')}`;
// The bus starts the desktop services the program asks for with this
// environment, so that they keep their files under the file's home.
const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
  env,
  stdio: ['ignore', 'pipe', 'pipe'],
});
env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus, 1, 'the session bus');
Object.assign(process.env, env);

afterAll(async () => {
  bus.kill();
  xvfb.kill();
  // The bus's services end with it, a moment later; what still runs after
  // half a minute is ended outright before the folder goes.
  const until = Date.now() + 30000;
  for (
    let left = processesWith(`HOME=${home}`);
    left.length > 0;
    left = processesWith(`HOME=${home}`)
  ) {
    if (Date.now() > until) {
      for (const pid of left) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          // gone already
        }
      }
    }
    await sleep(50);
  }
  if (process.env.KELVORIN_E2E_KEEP === '1') console.log(`e2e: kept ${base}`);
  else rmSync(base, { recursive: true, force: true });
}, 60000);
