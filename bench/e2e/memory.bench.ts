// What the window's processes hold at rest, with a 50,000-line pair opened
// from the command line and after a closed 100,000-line tab (windowMemory.ts);
// then what the workspace brings back, in the real program window: a library
// entry of two 5 MB texts (click on "読み込み" to the first diff rows, beside
// the same pair compared from the intake), and a share link at its
// 60,000-character cap (window load to the first diff rows, beside a plain
// load of the window to its intake). Run under a virtual display:
//   xvfb-run -a dbus-run-session -- npx tsx bench/e2e/memory.bench.ts
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { encodeSharePayload, MAX_SHARE_VALUE } from '../../view/workspace/share/shareCodec';
import { Driver, PROGRAM, type Session } from '../../tests/e2e/webdriver';
import { rounds, SMOKE, skipped } from '../benchSize';
import { windowMemory } from './windowMemory';

const MB = 1024 * 1024;
const ACTIVE = '[role=tabpanel]:not([hidden])';
const ROWS = `${ACTIVE} .kv-diff-row--modified, ${ACTIVE} .kv-diff-row--added`;

const onPath = (command: string) =>
  (process.env.PATH ?? '')
    .split(delimiter)
    .some((dir) => dir !== '' && existsSync(join(dir, command)));

/** Runs `act` in the page and answers the milliseconds until the first diff rows show. */
function timeFrom(session: Session, act: string): Promise<number> {
  return session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const start = performance.now();
     ${act}
     const check = () => {
       if (document.querySelector(${JSON.stringify(ROWS)})) done(performance.now() - start);
       else if (performance.now() - start > 120000) done(-1);
       else setTimeout(check, 2);
     };
     check();`,
  );
}

/** A text of about `bytes` bytes of numbered lines, 1 % of them changed on the right. */
const MAKE_TEXTS = `
  const make = (bytes, changed) => {
    const lines = [];
    let size = 0;
    for (let i = 0; size < bytes; i++) {
      const line = (changed && i % 100 === 37 ? '変更された行 ' : 'line ') + i + ' value=' + ((i * 7919) % 100003) + ' 測定用のテキスト';
      lines.push(line);
      size += new TextEncoder().encode(line).length + 1;
    }
    return lines.join('\\n') + '\\n';
  };`;

/** Text that compresses about as well as prose, so that the link grows by its content. */
function shareTexts(target: number): { left: string; right: string } {
  let seed = 7;
  const random = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
  const words = Array.from({ length: 4000 }, () =>
    Array.from({ length: 3 + Math.floor(random() * 6) }, () =>
      String.fromCharCode(97 + Math.floor(random() * 26)),
    ).join(''),
  );
  const lines: string[] = [];
  const build = () => {
    const left = lines.join('\n') + '\n';
    const right = lines.map((l, i) => (i % 20 === 3 ? `${l} changed` : l)).join('\n') + '\n';
    return { left, right };
  };
  let step = 64;
  for (;;) {
    for (let i = 0; i < step; i += 1) {
      lines.push(
        Array.from({ length: 8 }, () => words[Math.floor(random() * words.length)]).join(' '),
      );
    }
    const { left, right } = build();
    const value = encodeSharePayload({
      leftFilename: 'left.txt',
      rightFilename: 'right.txt',
      leftContent: left,
      rightContent: right,
    })!;
    if (value.length > target) {
      lines.splice(lines.length - step, step);
      if (step === 1) return build();
      step = Math.max(1, step >> 2);
    }
  }
}

async function reloadTime(session: Session, hash: string, ready: string): Promise<number> {
  if (process.env.KV_BENCH_TRACE) console.log('reload', hash.slice(0, 12), ready);
  await session.execute(
    'history.replaceState(null, "", location.pathname + arguments[0]); location.reload();',
    [hash],
  );
  // The script runs in the new document; its clock starts at that document's navigation.
  await session.waitFor(
    () => session.execute<boolean>(`return !!document.querySelector(${JSON.stringify(ready)})`),
    120000,
  );
  return session.execute<number>('return performance.now()');
}

const median = (values: number[]) =>
  [...values].sort((x, y) => x - y)[Math.floor(values.length / 2)]!;

/** Nothing stored: no slot, no open tabs, no library, so that a load starts from the same place. */
async function forget(session: Session): Promise<void> {
  await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     localStorage.clear();
     for (const k of kelvorinStorage.keys()) kelvorinStorage.removeItem(k);
     kelvorinStorage.flush().then(() => {
       const r = indexedDB.deleteDatabase('kelvorin.openTabs'); r.onsuccess = r.onerror = r.onblocked = () => done(true);
     });`,
  );
}

async function main(): Promise<void> {
  if (!existsSync(PROGRAM) || !onPath('WebKitWebDriver') || !process.env.DISPLAY) {
    skipped('workspace memory: skipped (program, WebKitWebDriver or display missing)');
    return;
  }
  const files = mkdtempSync(join(tmpdir(), 'kelvorin-bench-memory-'));
  try {
    await windowMemory(files);
  } finally {
    rmSync(files, { recursive: true, force: true });
  }
  if (process.env.KV_BENCH_MEMORY_ONLY) return;
  const driver = await Driver.start();
  try {
    const session = await driver.open();
    await driver.request('POST', `/session/${session.id}/timeouts`, { script: 600000 });
    await session.waitFor(() =>
      session.execute<boolean>('return document.querySelectorAll(".input-slot").length === 2'),
    );

    // A share link at its cap: the window opens on it, against a plain open of the window.
    const { left, right } = shareTexts(SMOKE ? 2000 : MAX_SHARE_VALUE - 120);
    const value = encodeSharePayload({
      leftFilename: 'left.txt',
      rightFilename: 'right.txt',
      leftContent: left,
      rightContent: right,
    })!;
    // Alternating runs; each shared load replaces the first tab, so every run starts alike.
    const plains: number[] = [];
    const shares: number[] = [];
    for (let run = 0; run < rounds(3); run += 1) {
      await forget(session);
      plains.push(
        await reloadTime(session, '', `${ACTIVE} .input-slot, ${ACTIVE} .results-context`),
      );
      await forget(session);
      shares.push(await reloadTime(session, `#d=${value}`, ROWS));
    }
    const plain = median(plains);
    const shared = median(shares);
    const linkLength =
      (await session.execute<string>('return location.origin + location.pathname')).length +
      3 +
      value.length;
    console.log(
      `share link of ${linkLength} characters (${value.length} in its value, ${(left.length + right.length).toLocaleString('en')} characters of text): ` +
        `window load to first diff rows ${shared.toFixed(0)} ms (goal < 1000); plain window load to its intake ${plain.toFixed(0)} ms; ` +
        `the link's own cost ${(shared - plain).toFixed(0)} ms`,
    );
    // A library entry of two 5 MB texts, put into the workspace's store as a save would leave
    // it; where the store refuses that, the largest pair it takes is measured instead.
    await reloadTime(session, '', `${ACTIVE} .input-slot, ${ACTIVE} .results-context`);
    let stored = '';
    let size = 0;
    const refused: string[] = [];
    for (const mb of SMOKE ? [0.05] : [5, 2, 1.5, 1, 0.5]) {
      await session.execute("kelvorinStorage.removeItem('kelvorin.sessionLibrary.v1');");
      size = mb;
      stored = await session.execute<string>(
        `${MAKE_TEXTS}
       window.__kvLeft = make(${mb * MB}, false);
       window.__kvRight = make(${mb * MB}, true);
       const entry = { v: 1, id: 'bench-5mb', name: '5 MB の比較', inputStage: 'results',
         leftContent: window.__kvLeft, rightContent: window.__kvRight,
         leftFilename: 'left-5mb.txt', rightFilename: 'right-5mb.txt', mainTab: 'diff',
         showInlineDiff: true, ignoreWhitespace: false, showWhitespace: false, savedAt: Date.now() };
       try {
         kelvorinStorage.setItem('kelvorin.sessionLibrary.v1', JSON.stringify([entry]));
         window.dispatchEvent(new Event('kelvorin:session-library-changed'));
         return 'stored';
       } catch (error) { return String(error); }`,
      );
      if (stored === 'stored') break;
      refused.push(`${mb} MB: ${stored}`);
    }
    if (refused.length > 0)
      console.log(`library entry: the window's storage refused ${refused.join('; ')}`);
    if (stored === 'stored') {
      await session.execute(
        '[...document.querySelectorAll("button")].find((b) => b.textContent.includes("ライブラリ")).click()',
      );
      await session.waitFor(() =>
        session.execute<boolean>(
          'return (document.querySelector(".library-drawer")?.textContent ?? "").includes("5 MB の比較")',
        ),
      );
      const library = await timeFrom(
        session,
        `[...document.querySelectorAll('.library-drawer button')].find((b) => b.textContent === '読み込み').click();`,
      );
      // The peer: the same pair typed into a fresh tab and compared from the intake.
      await session.execute('document.querySelector(".tab-add").click()');
      await session.waitFor(() =>
        session.execute<boolean>(`return !!document.querySelector('${ACTIVE} .input-slot')`),
      );
      await session.execute(
        `const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
         for (const [side, text] of [['left', window.__kvLeft], ['right', window.__kvRight]]) {
           const field = document.querySelector('${ACTIVE} .input-slot[data-side="' + side + '"] textarea');
           if (field) { set.call(field, text); field.dispatchEvent(new Event('input', { bubbles: true })); }
         }`,
      );
      await session.waitFor(
        () =>
          session.execute<boolean>(
            `return (document.querySelector('${ACTIVE} .intake-status')?.textContent ?? '').includes('比較できます')`,
          ),
        60000,
      );
      const intake = await timeFrom(
        session,
        `document.querySelector('${ACTIVE} .intake-footer .primary-button').click();`,
      );
      console.log(
        `library entry, two ${size} MB texts: click to first diff rows ${library.toFixed(0)} ms (goal < 1000); ` +
          `the same pair from the intake's 比較する ${intake.toFixed(0)} ms; ratio ${(library / intake).toFixed(2)}`,
      );
    }
  } finally {
    await driver.stop();
  }
}

await main();
