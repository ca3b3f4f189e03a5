// Drives native GTK dialogs, which WebDriver cannot reach, with xdotool in the
// same virtual display.
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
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

/** Chooses `path` in an open GTK file chooser titled `title`. */
export async function chooseFile(title: string, path: string): Promise<void> {
  const id = await waitForWindow(title);
  await sleep(300);
  await keys(id, 'ctrl+l');
  await sleep(150);
  await type(id, path);
  await confirmLocation(id, title);
}

/** Return in a chooser's location field; it may first take one for its completion of the typed path. */
async function confirmLocation(id: string, title: string): Promise<void> {
  await sleep(300);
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
  await sleep(300);
  // The chooser may open on its recent places, where a typed location selects
  // nothing: it browses the home folder first.
  await keys(id, 'alt+Home');
  await sleep(300);
  await keys(id, 'ctrl+l');
  await sleep(150);
  // With the trailing slash the location is the folder itself, with no name
  // left in it to complete, so Return selects it.
  await type(id, path.endsWith('/') ? path : `${path}/`);
  await confirmLocation(id, title);
}

/** Types a full path into a GTK save dialog's name field and saves. */
export async function saveAs(title: string, path: string): Promise<void> {
  const id = await waitForWindow(title);
  await sleep(300);
  await keys(id, 'ctrl+a');
  await type(id, path);
  await sleep(150);
  await keys(id, 'Return');
  await windowGone(title);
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
