// Launches from the desktop and from other programs reaching the one window:
// one file from the desktop entry, a share link, and `--wait` launches that
// each end with their own tab. The window is started by WebDriver as the
// session's single instance; every launch is a plain second process.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { deflateRawSync } from 'node:zlib';
import { beforeAll, describe, expect, it } from 'vitest';
import { clickAt, keys } from './desktop';
import {
  closeTab as closeTabOf,
  launch as launchProcess,
  singleInstanceForFile,
  tabLabels as labelsOf,
} from './singleInstance';
import { PROGRAM, type Session } from './webdriver';

const DESKTOP_ENTRY = resolve(
  import.meta.dirname,
  '../../packaging/dev.kelvorin.Workbench.desktop',
);

const instance = singleInstanceForFile();
let session: Session;
let work: string;
beforeAll(() => void ({ session, work } = instance));

const launch = (command: string, args: string[], env: NodeJS.ProcessEnv = {}) =>
  launchProcess(instance, command, args, { env });
const tabLabels = () => labelsOf(session);
const closeTab = (label: string) => closeTabOf(session, label);

/** A share link made here from its documented form: JSON, raw DEFLATE, base64url. */
function shareLink(payload: object): string {
  const value = deflateRawSync(Buffer.from(JSON.stringify(payload)), { level: 9 }).toString(
    'base64url',
  );
  return `kelvorin://localhost/index.html#d=${value}`;
}

describe('launches from the desktop', () => {
  it('opens one file from the desktop entry on the left, with the keyboard on the right side', async () => {
    writeFileSync(join(work, 'solo.txt'), 'only this one\n');
    const r = await launch('gio', ['launch', DESKTOP_ENTRY, join(work, 'solo.txt')]).done;
    expect(r.status).toBe(0);
    await session.waitFor(async () => (await tabLabels()).some((l) => l.includes('solo.txt')));
    await session.waitFor(() =>
      session.execute<boolean>(
        `const left = document.querySelector('[role="tabpanel"]:not([hidden]) .input-slot[data-side="left"] textarea');
         const right = document.querySelector('[role="tabpanel"]:not([hidden]) .input-slot[data-side="right"] textarea');
         return left?.value === 'only this one\\n' && right?.value === '' && document.activeElement === right;`,
      ),
    );
  });

  it('opens a share link given to a second launch and to the desktop entry, and refuses a broken one', async () => {
    const link = shareLink({
      leftFilename: 'shared-a.txt',
      rightFilename: 'shared-b.txt',
      leftContent: 'alpha\nbeta\n',
      rightContent: 'alpha\nBETA\n',
    });
    expect((await launch(PROGRAM, [link]).done).status).toBe(0);
    await session.waitFor(async () => (await tabLabels()).includes('shared-a.txt ↔ shared-b.txt'));
    await session.waitFor(() =>
      session.execute<boolean>(
        `return (document.querySelector('[role="tabpanel"]:not([hidden])')?.textContent ?? '').includes('BETA');`,
      ),
    );
    await closeTab('shared-a.txt ↔ shared-b.txt');

    const viaDesktop = shareLink({
      leftFilename: 'desk-a.txt',
      rightFilename: 'desk-b.txt',
      leftContent: 'x\n',
      rightContent: 'y\n',
    });
    expect((await launch('gio', ['launch', DESKTOP_ENTRY, viaDesktop]).done).status).toBe(0);
    await session.waitFor(async () => (await tabLabels()).includes('desk-a.txt ↔ desk-b.txt'));
    await closeTab('desk-a.txt ↔ desk-b.txt');

    const broken = await launch(PROGRAM, [link.slice(0, link.length - 12)]).done;
    expect(broken.status).toBe(1);
    expect(broken.stderr).toContain('共有リンクを開けませんでした');
  });
});

describe('--wait', () => {
  it('ends each launch with its own tab and leaves the window and the other tabs', async () => {
    for (const n of [1, 2, 3]) {
      writeFileSync(join(work, `w${n}-a.txt`), `a${n}\n`);
      writeFileSync(join(work, `w${n}-b.txt`), `b${n}\n`);
    }
    const start = (n: number) => launch(PROGRAM, ['--wait', `w${n}-a.txt`, `w${n}-b.txt`]);
    const label = (n: number) => `w${n}-a.txt ↔ w${n}-b.txt`;
    const [one, two, three] = [start(1), start(2), start(3)];
    await session.waitFor(async () => {
      const shown = await tabLabels();
      return [1, 2, 3].every((n) => shown.includes(label(n)));
    });
    await closeTab(label(2));
    expect((await two.done).status).toBe(0);
    expect(one.running()).toBe(true);
    expect(three.running()).toBe(true);
    const shown = await tabLabels();
    expect(shown).toContain(label(1));
    expect(shown).toContain(label(3));
    await closeTab(label(3));
    expect((await three.done).status).toBe(0);
    expect(one.running()).toBe(true);
    await closeTab(label(1));
    expect((await one.done).status).toBe(0);
  });

  it('hands the window to a process of its own when the first launch waits', async () => {
    // A session bus of this test's own, with no window on it yet.
    const home = mkdtempSync(join(tmpdir(), 'kelvorin-e2e-wait-'));
    const daemon = spawnSync(
      'dbus-daemon',
      ['--session', '--fork', '--print-address=1', '--print-pid=1'],
      {
        encoding: 'utf8',
      },
    );
    const [address = '', pid] = daemon.stdout.trim().split('\n');
    expect(address).toMatch(/^unix:/u);
    const env = {
      DBUS_SESSION_BUS_ADDRESS: address,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_CONFIG_HOME: join(home, 'config'),
    };
    const owner = () => {
      const r = spawnSync(
        'gdbus',
        [
          'call',
          '--address',
          address,
          '--dest',
          'org.freedesktop.DBus',
          '--object-path',
          '/org/freedesktop/DBus',
          '--method',
          'org.freedesktop.DBus.GetConnectionUnixProcessID',
          'dev.kelvorin.Workbench',
        ],
        { encoding: 'utf8' },
      );
      const m = /\(uint32 (\d+),\)/u.exec(r.stdout);
      return m ? Number(m[1]) : null;
    };
    let windowPid: number | null = null;
    let first: ReturnType<typeof launch> | null = null;
    try {
      writeFileSync(join(work, 'first-a.txt'), 'one\n');
      writeFileSync(join(work, 'first-b.txt'), 'two\n');
      first = launch(PROGRAM, ['--wait', 'first-a.txt', 'first-b.txt'], env);
      await session.waitFor(async () => (windowPid = owner()) !== null);
      expect(windowPid).not.toBe(first.child.pid);
      let windowId = '';
      await session.waitFor(async () => {
        const r = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(windowPid)], {
          encoding: 'utf8',
        });
        windowId = r.stdout.trim().split('\n').pop() ?? '';
        return windowId !== '';
      });
      // Ctrl+W closes the active tab, the launch's own once it has opened; a
      // click on the window's brand (which does nothing) gives it the keyboard.
      await session.waitFor(async () => {
        if (!first!.running()) return true;
        await clickAt(windowId, 60, 20);
        await keys(windowId, 'ctrl+w');
        return false;
      });
      expect((await first.done).status).toBe(0);
      expect(() => process.kill(windowPid!, 0)).not.toThrow();
      const still = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(windowPid)], {
        encoding: 'utf8',
      });
      expect(still.stdout.trim()).not.toBe('');
    } finally {
      first?.child.kill();
      if (windowPid !== null) {
        const gone = () => {
          try {
            process.kill(windowPid!, 0);
            return false;
          } catch {
            return true;
          }
        };
        process.kill(windowPid, 'SIGTERM');
        await session.waitFor(async () => gone());
      }
      if (pid) process.kill(Number(pid), 'SIGTERM');
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    }
  });
});
