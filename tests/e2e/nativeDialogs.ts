// The GTK choosers of the native engine and the git screen, driven with
// xdotool. The location entry completes names while the path is typed; on a
// busy machine a completion can land after the last key and stay selected, so
// it is deleted before Return, and a chooser still open is given the path again.
import { keys, type, waitForWindow, windowGone } from './desktop';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function enterPath(id: string, path: string): Promise<void> {
  await keys(id, 'ctrl+l');
  await sleep(150);
  await keys(id, 'ctrl+a');
  await type(id, path);
  await sleep(300);
  await keys(id, 'Delete');
  await sleep(100);
}

/** Chooses `path` (a file, or a folder in a folder chooser) in the chooser titled `title`. */
export async function choosePath(title: string, path: string): Promise<void> {
  const id = await waitForWindow(title);
  await sleep(300);
  for (let attempt = 0; attempt < 4; attempt += 1) {
    await enterPath(id, path);
    // A folder chooser may first enter the folder; the next Return accepts it.
    for (let press = 0; press < 2; press += 1) {
      await keys(id, 'Return');
      try {
        await windowGone(title, 2500);
        return;
      } catch {
        // still open
      }
    }
  }
  throw new Error(`the chooser ${title} did not take ${path}`);
}
