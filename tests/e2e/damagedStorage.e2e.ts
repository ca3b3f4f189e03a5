// The data folder damaged or made read-only between two runs of the program:
// each start says what it found, keeps copies of what it could not read, and
// shows what it could.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmodSync, existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { programProcesses } from './programProcesses';
import {
  leaveOneTab,
  libraryRecord,
  openWith,
  setActiveText,
  tabCount,
  waitForStoredLefts,
} from './storedWork';
import { Driver, PROGRAM, type Session } from './webdriver';

let driver: Driver;
let session: Session;
const ACTIVE = '[role=tabpanel]:not([hidden])';
const DAMAGED_TITLE = '保存データの一部を読み込めませんでした';
const READ_ONLY_TITLE = 'データフォルダに書き込めません: 変更は保存されません';

beforeAll(async () => {
  driver = await Driver.start();
  session = await driver.open();
});
afterAll(async () => {
  await session.close().catch(() => undefined);
  await driver.stop();
});

const dataFolder = () => join(driver.home, 'data', 'dev.kelvorin.Workbench');

/** Every file below the folder, by its path relative to it. */
function filesBelow(dir: string, prefix = ''): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    const rel = prefix ? `${prefix}/${name}` : name;
    return statSync(path).isDirectory() ? filesBelow(path, rel) : [rel];
  });
}

/** Ends the window and waits until none of the program's processes is left. */
async function closeProgram(): Promise<void> {
  // The engine's processes outlive the window by a moment, under another parent by then.
  const family = programProcesses(driver.home);
  await session.close();
  const gone = () => family.every((pid) => !existsSync(`/proc/${pid}`));
  for (let i = 0; i < 100 && !gone(); i++) await new Promise((r) => setTimeout(r, 100));
  expect(gone()).toBe(true);
}

const toasts = () =>
  session.execute<string>(
    'return [...document.querySelectorAll("[data-notices] .notice")].map((t) => t.textContent).join(" | ")',
  );

const setText = (side: 'left' | 'right', text: string) => setActiveText(session, side, text);

const tabLefts = () =>
  session.execute<string[]>(
    `return [...document.querySelectorAll('[role=tabpanel]')].map((p) => p.querySelector('.input-slot[data-side="left"] textarea')?.value ?? '');`,
  );

const ENTRY = libraryRecord('entry-kept', '残っている比較');

/** Two tabs and a library entry, all written before the window goes. */
async function leaveWork(first: string, second: string): Promise<void> {
  // From one tab, whatever the other test left stored.
  await leaveOneTab(session);
  await session.execute(
    `kelvorinStorage.setItem('kelvorin.sessionLibrary.v1', JSON.stringify([arguments[0]]));
     return kelvorinStorage.flush();`,
    [ENTRY],
  );
  await setText('left', first);
  await session.execute(`document.querySelector('.tab-add').click();`);
  await session.waitFor(async () => (await tabCount(session)) === 2);
  await setText('left', second);
  // On disk before the window goes: the open tabs' database holds both texts.
  await waitForStoredLefts(session, [first, second]);
  await closeProgram();
}

async function libraryShows(name: string): Promise<void> {
  await session.execute(
    `[...document.querySelectorAll('button')].find((b) => b.textContent.includes('ライブラリ'))?.click();`,
  );
  await session.waitFor(() =>
    session.execute<boolean>(
      `return !!document.querySelector('.library-drawer')?.textContent.includes(arguments[0])`,
      [name],
    ),
  );
  await session.execute(
    `document.querySelector('.library-drawer button[aria-label*="閉じる"]')?.click();`,
  );
}

describe('a data folder damaged or read-only between two runs', () => {
  it('keeps copies of damaged database files, says what could not be read, and starts with the rest', async () => {
    await leaveWork('first tab', 'second tab');
    const files = filesBelow(dataFolder());
    // The key-value storage and the open tabs' database, each with its log when there is one.
    const tabsDatabase = files.find((f) =>
      f.includes(
        'F726FCC667BD8767ADE2CC81EEAD1D04980358428047DAF57F6A090A0A550F6D/IndexedDB.sqlite3',
      ),
    );
    const targets = files.filter(
      (f) =>
        (f.startsWith('localstorage/') || (tabsDatabase && f.startsWith(tabsDatabase))) &&
        !f.endsWith('-shm'),
    );
    expect(targets.some((f) => f.endsWith('.localstorage'))).toBe(true);
    expect(tabsDatabase).toBeDefined();
    const written = new Map<string, Buffer>();
    for (const f of targets) {
      const path = join(dataFolder(), f);
      const bytes = randomBytes(Math.max(4096, statSync(path).size));
      writeFileSync(path, bytes);
      written.set(f, bytes);
    }

    session = await driver.open();
    await session.waitFor(async () => (await toasts()).includes(DAMAGED_TITLE));
    const shown = await toasts();
    expect(shown).toContain('前回開いていた比較タブ');
    expect(shown).toContain('作業中の比較の自動保存');
    expect(shown).toContain('.damaged-');
    // Each damaged file has its copy beside it, byte for byte what was on disk.
    const after = filesBelow(dataFolder());
    for (const [f, bytes] of written) {
      const copy = after.find((g) => g.startsWith(`${f}.damaged-`));
      expect(copy, f).toMatch(/\.damaged-\d{8}-\d{6}$/u);
      expect(
        readFileSync(join(dataFolder(), copy!)).equals(bytes),
        `${copy} ${readFileSync(join(dataFolder(), copy!)).length} ${bytes.length}`,
      ).toBe(true);
    }
    // What could be read is there: the library, in its own database.
    await libraryShows(ENTRY.name);
    await session.executeAsync(
      'document.fonts.ready.then(() => arguments[arguments.length - 1]())',
    );
    await session.screenshot().then((png) => writeFileSync(join(driver.home, 'damaged.png'), png));

    // Told once: the next start finds nothing to say.
    await closeProgram();
    session = await driver.open();
    await session.waitFor(() =>
      session.execute<boolean>(
        `return document.querySelectorAll('${ACTIVE} .input-slot').length === 2`,
      ),
    );
    expect(await toasts()).not.toContain(DAMAGED_TITLE);
  });

  it('says a read-only data folder at start and still shows what is on disk', async () => {
    let mountable = true;
    try {
      execFileSync('unshare', ['-m', 'true'], { stdio: 'ignore' });
    } catch {
      mountable = false;
    }
    // A read-only folder needs a read-only mount: the tests run as root, whom modes do not stop.
    if (!mountable) {
      console.warn('skipped: this machine cannot make a private read-only mount');
      return;
    }
    await session.close().catch(() => undefined);
    session = await driver.open();
    await leaveWork('kept on disk', 'also kept');
    const before = filesBelow(dataFolder()).map(
      (f) => [f, readFileSync(join(dataFolder(), f))] as const,
    );

    const wrapper = join(driver.home, 'read-only-data.sh');
    writeFileSync(
      wrapper,
      `#!/bin/sh
exec unshare -m --propagation private sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' sh '${join(driver.home, 'data')}' '${PROGRAM}' "$@"
`,
    );
    chmodSync(wrapper, 0o755);
    session = await openWith(driver, wrapper);
    await session.waitFor(async () => (await toasts()).includes(READ_ONLY_TITLE));
    await session.waitFor(async () => (await tabLefts()).join('|') === 'kept on disk|also kept');
    await libraryShows(ENTRY.name);
    await session
      .screenshot()
      .then((png) => writeFileSync(join(driver.home, 'read-only.png'), png));
    // Work goes on in the window, and the folder keeps exactly what it had.
    await setText('left', 'changed in a read-only run');
    await closeProgram();
    for (const [f, bytes] of before) {
      expect(existsSync(join(dataFolder(), f)), f).toBe(true);
      expect(readFileSync(join(dataFolder(), f)).equals(bytes), f).toBe(true);
    }
    session = await driver.open();
    await session.waitFor(async () => (await tabLefts()).join('|') === 'kept on disk|also kept');
  });
});
