// Work the window keeps between runs, as the storage tests set it up and read
// it back: texts typed into the shown tab, the open tabs' database, a library
// record as older versions wrote it, and a window started with a program of
// the test's choosing on the same data home.
import { Driver, Session } from './webdriver';

const ACTIVE = '[role=tabpanel]:not([hidden])';

/** A library record as the first version wrote it (with the view options' old names). */
export const libraryRecord = (id: string, name: string, leftContent = 'a\n') => ({
  v: 1,
  id,
  name,
  savedAt: 1_790_000_000_000,
  inputStage: 'results',
  leftContent,
  leftFilename: 'a.txt',
  rightContent: 'b\n',
  rightFilename: 'b.txt',
  mainTab: 'diff',
  appliedProfile: null,
  showInlineDiff: true,
  ignoreWhitespace: false,
  showWhitespace: false,
  structuredDiff: false,
  unifiedView: false,
});

/** Types `text` into one side of the shown tab, as the page's own input event carries it. */
export async function setActiveText(
  session: Session,
  side: 'left' | 'right',
  text: string,
): Promise<void> {
  await session.execute(
    `const field = document.querySelector(arguments[2] + ' .input-slot[data-side="' + arguments[0] + '"] textarea');
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, arguments[1]);
     field.dispatchEvent(new Event('input', { bubbles: true }));`,
    [side, text, ACTIVE],
  );
}

export const tabCount = (session: Session) =>
  session.execute<number>(`return document.querySelectorAll('[role=tab]').length`);

/** What the open-tabs database holds: the left text of each tab, in order, and the active one. */
export const storedTabs = (session: Session) =>
  session.executeAsync<{ lefts: (string | null)[]; active: number } | null>(
    `const done = arguments[arguments.length - 1];
     const open = indexedDB.open('kelvorin.openTabs');
     open.onerror = () => done(null);
     open.onsuccess = () => {
       const db = open.result;
       if (!db.objectStoreNames.contains('window')) { db.close(); done(null); return; }
       const tx = db.transaction(['window', 'tabRecords'], 'readonly');
       const w = tx.objectStore('window').get('window.v1');
       const all = tx.objectStore('tabRecords').getAll();
       const keys = tx.objectStore('tabRecords').getAllKeys();
       tx.oncomplete = () => {
         db.close();
         if (!w.result) { done(null); return; }
         const byId = new Map(keys.result.map((k, i) => [k, all.result[i]]));
         done({ lefts: w.result.order.map((id) => byId.get(id)?.leftFile.content ?? null),
                active: w.result.activeIndex });
       };
     };`,
  );

/** Waits until the open-tabs database holds exactly these left texts, in this order. */
export async function waitForStoredLefts(
  session: Session,
  lefts: string[],
  active?: number,
): Promise<void> {
  await session.waitFor(async () => {
    const stored = await storedTabs(session);
    return (
      !!stored &&
      (active === undefined || stored.active === active) &&
      JSON.stringify(stored.lefts) === JSON.stringify(lefts)
    );
  });
}

/**
 * One tab left, whatever an earlier test stored. The stored tabs come back a
 * moment after the window shows; acting before that would race them (the
 * user's first edit wins over the stored tabs), so they are waited for first.
 */
export async function leaveOneTab(session: Session): Promise<void> {
  const stored = await storedTabs(session);
  await session.waitFor(async () => (await tabCount(session)) === (stored?.lefts.length ?? 1));
  for (let open = await tabCount(session); open > 1; open = await tabCount(session)) {
    await session.execute(`[...document.querySelectorAll('.tab-close')].at(-1).click();`);
    await session.waitFor(async () => (await tabCount(session)) === open - 1);
  }
  await session.waitFor(() =>
    session.execute<boolean>(
      `return document.querySelectorAll('${ACTIVE} .input-slot').length === 2`,
    ),
  );
}

/** A window of `binary` (the program, or a wrapper that starts it) on the driver's data home. */
export async function openWith(driver: Driver, binary: string): Promise<Session> {
  const value = (await driver.request('POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
    },
  })) as { sessionId: string };
  const session = new Session(driver, value.sessionId);
  await session.waitFor(() =>
    session.execute<boolean>('return !!document.querySelector(".app-shell")'),
  );
  return session;
}
