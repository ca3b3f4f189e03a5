// Drives native GTK dialogs, which WebDriver cannot reach, with xdotool in the
// same virtual display.
import { execFile } from 'node:child_process';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Waits for a top-level window whose title is exactly `title`; returns its id. */
export async function waitForWindow(title: string, timeoutMs = 30000): Promise<string> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]);
      const id = stdout.trim().split('\n').pop();
      if (id) return id;
    } catch {
      // xdotool exits non-zero while nothing matches
    }
    if (Date.now() > until) throw new Error(`no window titled ${title}`);
    await sleep(150);
  }
}

export async function windowGone(title: string, timeoutMs = 30000): Promise<void> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]);
    } catch {
      return;
    }
    if (Date.now() > until) throw new Error(`window ${title} stayed open`);
    await sleep(150);
  }
}

export async function keys(windowId: string, ...combo: string[]): Promise<void> {
  await run('xdotool', ['windowfocus', '--sync', windowId]).catch(() => undefined);
  await run('xdotool', ['key', '--clearmodifiers', ...combo]);
}

export async function type(windowId: string, text: string): Promise<void> {
  await run('xdotool', ['windowfocus', '--sync', windowId]).catch(() => undefined);
  await run('xdotool', ['type', '--delay', '5', text]);
}

// The keys below go to the chooser through the X server's queue, which GTK
// takes in order: Ctrl+L shows and focuses the location field before the
// typed path arrives, so no step waits for the one before.

/** Chooses `path` in an open GTK file chooser titled `title`. */
export async function chooseFile(title: string, path: string): Promise<void> {
  assertNoLongerNeighbour(path);
  const id = await waitForWindow(title);
  await keys(id, 'ctrl+l');
  await type(id, path);
  await confirmLocation(id, title);
}

/**
 * Return in a chooser's location field; it may first take one for its
 * completion of the typed path. A second Return goes only to a chooser still
 * on screen, never to the window behind it.
 */
async function confirmLocation(id: string, title: string): Promise<void> {
  await keys(id, 'Return');
  try {
    await windowGone(title, 3000);
  } catch {
    await keys(id, 'Return');
    await windowGone(title);
  }
}

/** Chooses the folder `path` in an open GTK folder chooser titled `title`. */
export async function chooseFolder(title: string, path: string): Promise<void> {
  const id = await waitForWindow(title);
  // The chooser may open on its recent places, where a typed location selects
  // nothing: it browses the home folder first.
  await keys(id, 'alt+Home');
  await keys(id, 'ctrl+l');
  // With the trailing slash the location is the folder itself, with no name
  // left in it to complete, so Return selects it.
  await type(id, path.endsWith('/') ? path : `${path}/`);
  await confirmLocation(id, title);
}

/**
 * The location and name fields complete a typed name to a longer one beside
 * it, a moment after the last key; a test whose file has such a neighbour
 * would pick one or the other by chance, so it is refused instead.
 */
export function assertNoLongerNeighbour(path: string): void {
  const name = basename(path);
  const longer = existsSync(dirname(path))
    ? readdirSync(dirname(path)).filter((n) => n !== name && n.startsWith(name))
    : [];
  if (longer.length > 0) {
    throw new Error(`${path}: the chooser would complete it to ${longer.join(', ')}`);
  }
}

/**
 * Types a full path into a GTK save dialog's name field, which has the
 * keyboard when the dialog shows, and saves. The keys reach the field in
 * order through the X server's queue (see above).
 */
export async function saveAs(title: string, path: string): Promise<void> {
  assertNoLongerNeighbour(path);
  const id = await waitForWindow(title);
  await keys(id, 'ctrl+a');
  await type(id, path);
  await confirmLocation(id, title);
}

/** Clicks at a point of a window, in the window's own coordinates. */
export async function clickAt(windowId: string, x: number, y: number): Promise<void> {
  await run('xdotool', [
    'mousemove',
    '--window',
    windowId,
    String(Math.round(x)),
    String(Math.round(y)),
  ]);
  await run('xdotool', ['click', '1']);
}

/** The window's size, as the X server has it. */
export async function windowSize(windowId: string): Promise<{ width: number; height: number }> {
  const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', windowId]);
  const value = (key: string) => Number(new RegExp(`^${key}=(\\d+)`, 'm').exec(stdout)?.[1] ?? NaN);
  return { width: value('WIDTH'), height: value('HEIGHT') };
}

/**
 * Closes a window as its close button does (a window manager's delete
 * request; there is no window manager in the virtual display). The small
 * sender is built into `dir` on first use.
 */
export async function pressCloseButton(windowId: string, dir: string): Promise<void> {
  const sender = join(dir, 'send-delete');
  if (!existsSync(sender)) {
    await run('cc', [join(import.meta.dirname, 'sendDelete.c'), '-o', sender, '-lX11']);
  }
  await run(sender, [windowId]);
}

/** A rectangle of a window or a page, in CSS pixels (the same here: the page fills the window at scale 1). */
export type Rect = { x: number; y: number; width: number; height: number };

const geometry = (r: Rect) =>
  `${Math.round(r.width)}x${Math.round(r.height)}+${Math.round(r.x)}+${Math.round(r.y)}`;

/** Raw 8-bit RGB of a rectangle of a PNG, such as a screenshot taken under automation. */
function rgbOfPng(png: Buffer, r: Rect): Promise<Buffer> {
  return new Promise((ok, fail) => {
    const child = execFile(
      'convert',
      ['png:-', '-crop', geometry(r), '+repage', '-depth', '8', 'rgb:-'],
      { encoding: 'buffer', maxBuffer: 64 << 20 },
      (error, stdout) => (error ? fail(error) : ok(stdout)),
    );
    child.stdin?.end(png);
  });
}

/** Raw 8-bit RGB of a rectangle of a window, as the X server shows it now. */
async function rgbOfWindow(windowId: string, r: Rect): Promise<Buffer> {
  const { stdout } = await run(
    'import',
    ['-window', windowId, '-crop', geometry(r), '+repage', '-depth', '8', 'rgb:-'],
    { encoding: 'buffer', maxBuffer: 64 << 20 },
  );
  return stdout;
}

/** The share of pixels that differ visibly between two RGB buffers of one size. */
function differingShare(a: Buffer, b: Buffer): number {
  if (a.length !== b.length || a.length === 0) return 1;
  let differing = 0;
  for (let i = 0; i < a.length; i += 3) {
    const d = Math.max(
      Math.abs(a[i]! - b[i]!),
      Math.abs(a[i + 1]! - b[i + 1]!),
      Math.abs(a[i + 2]! - b[i + 2]!),
    );
    if (d > 40) differing += 1;
  }
  return differing / (a.length / 3);
}

/**
 * Waits until a rectangle of a window looks as it does in `reference`, a
 * screenshot of the same page in the same state taken under automation: the
 * way to see the page's state in a run without automation. The pointer is
 * moved off the window first, so that no hover colours the rectangle.
 */
export function waitForLook(
  windowId: string,
  reference: Buffer,
  r: Rect,
  timeoutMs = 30000,
): Promise<void> {
  return waitForShare(windowId, reference, r, (share) => share < 0.01, 'as expected', timeoutMs);
}

/** Waits until a rectangle of a window no longer looks as it does in `reference` (see waitForLook). */
export function waitForLookGone(
  windowId: string,
  reference: Buffer,
  r: Rect,
  timeoutMs = 30000,
): Promise<void> {
  return waitForShare(windowId, reference, r, (share) => share > 0.02, 'different', timeoutMs);
}

async function waitForShare(
  windowId: string,
  reference: Buffer,
  r: Rect,
  done: (share: number) => boolean,
  what: string,
  timeoutMs: number,
): Promise<void> {
  const expected = await rgbOfPng(reference, r);
  const until = Date.now() + timeoutMs;
  await run('xdotool', ['mousemove', '--sync', '1599', '999']).catch(() => undefined);
  let share = Number.NaN;
  for (;;) {
    try {
      share = differingShare(await rgbOfWindow(windowId, r), expected);
      if (done(share)) return;
    } catch {
      // the window may be between frames or going away
    }
    if (Date.now() > until) {
      if (process.env.KELVORIN_E2E_LOOK_DIR) {
        await run('import', [
          '-window',
          windowId,
          `${process.env.KELVORIN_E2E_LOOK_DIR}/window.png`,
        ]);
        writeFileSync(`${process.env.KELVORIN_E2E_LOOK_DIR}/reference.png`, reference);
      }
      throw new Error(`the window did not come to look ${what} at ${geometry(r)} (${share})`);
    }
    await sleep(50);
  }
}
