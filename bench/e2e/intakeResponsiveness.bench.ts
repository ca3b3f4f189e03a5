// How long the intake keeps the page busy in the real program window: pasting
// a 1,000,000-character text into each side, starting the comparison, going
// back to editing, and reading a 25 MB text file after its size confirmation.
// For each step it prints the wall time until the step's result is on screen
// and the longest stretch in which the page's event loop could not run a
// 4 ms timer (the longest main-thread block). Run under a virtual display:
//   xvfb-run -a dbus-run-session -- npx tsx bench/e2e/intakeResponsiveness.bench.ts
import { Driver, type Session } from '../../tests/e2e/webdriver';

const PASTE_CHARS = 1_000_000;
const FILE_BYTES = 25 * 1024 * 1024;

/** Installs the event-loop watcher: every gap between timer turns is recorded. */
const WATCH = `
  const w = (window.__kvWatch ??= { gaps: [], last: performance.now() });
  if (!w.timer) w.timer = setInterval(() => {
    const now = performance.now();
    w.gaps.push([w.last, now - w.last]);
    w.last = now;
  }, 4);
  w.gaps = [];
  w.last = performance.now();
`;

/** The longest gap that started at or after `from`, minus the timer's own period. */
const LONGEST = `
  const from = arguments[0];
  let longest = 0;
  for (const [at, gap] of window.__kvWatch.gaps) if (at + gap >= from && gap > longest) longest = gap;
  return Math.max(0, longest - 4);
`;

interface StepFigure {
  readonly step: string;
  readonly wallMs: number;
  readonly longestBlockMs: number;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function settle(session: Session, from: number): Promise<number> {
  // Wait for quiet: the page has run its timers freely for a while.
  await sleep(1500);
  return session.execute<number>(LONGEST, [from]);
}

async function timed(
  session: Session,
  step: string,
  start: string,
  done: string,
  args: unknown[] = [],
): Promise<StepFigure> {
  await session.execute(WATCH);
  await sleep(200);
  const from = await session.execute<number>(
    `const at = performance.now(); ${start}; return at;`,
    args,
  );
  await session.waitFor(() => session.execute<boolean>(done, args), 60000);
  const end = await session.execute<number>('return performance.now()');
  const longestBlockMs = await settle(session, from);
  return { step, wallMs: Math.round(end - from), longestBlockMs: Math.round(longestBlockMs) };
}

/** The side shows the pasted text: in its text area, or as the opening lines of a long text. */
const SIDE_READY = `
  const slot = document.querySelector('.input-slot[data-side="' + arguments[0] + '"]');
  const field = slot.querySelector('textarea');
  if (field) return field.value.length === arguments[1].length;
  return (slot.querySelector('.input-slot-large-summary')?.textContent ?? '')
    .includes(arguments[1].length.toLocaleString('ja-JP') + ' 文字');`;

const PASTE = `
  const field = document.querySelector('.input-slot[data-side="' + arguments[0] + '"] textarea');
  const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
  setValue.call(field, arguments[1]);
  field.dispatchEvent(new Event('input', { bubbles: true }))`;

function pasteText(seed: string): string {
  const line = `${seed} の行: 関数 render(alpha, beta) => value >= 201402;`;
  let text = '';
  let i = 0;
  while (text.length < PASTE_CHARS) text += `${line} ${i++}\n`;
  return text.slice(0, PASTE_CHARS);
}

async function main(): Promise<void> {
  const driver = await Driver.start();
  const figures: StepFigure[] = [];
  try {
    const session = await driver.open();
    await session.waitFor(() =>
      session.execute<boolean>('return document.querySelectorAll(".input-slot-text").length === 2'),
    );
    await session.execute('localStorage.clear()');
    const left = pasteText('左');
    const right = pasteText('右').replace('右 の行', '右 の変更行');
    figures.push(
      await timed(session, 'paste 1,000,000 characters (left)', PASTE, SIDE_READY, ['left', left]),
    );
    figures.push(
      await timed(session, 'paste 1,000,000 characters (right)', PASTE, SIDE_READY, [
        'right',
        right,
      ]),
    );
    figures.push(
      await timed(
        session,
        'compare (until the first rows show)',
        'document.querySelector(".intake-footer .primary-button").click()',
        'return !!document.querySelector(".results .kv-diff-row")',
      ),
    );
    figures.push(
      await timed(
        session,
        'back to editing',
        'document.querySelector(".back-control").click()',
        'return document.querySelectorAll(".input-slot").length === 2 && !document.querySelector(".results")',
      ),
    );
    // A 25 MB text file dropped on the left, accepted at the size question.
    await session.execute(
      `const size = arguments[0];
       const line = 'const value = compute(alpha, beta) >= 201402; // 行の説明\\n';
       const bytes = new TextEncoder().encode(line.repeat(Math.ceil(size / 64)));
       window.__kvBig = new File([bytes.subarray(0, size)], 'big.txt');`,
      [FILE_BYTES],
    );
    await session.execute(
      `const slot = document.querySelectorAll('.input-slot')[0];
       const transfer = new DataTransfer();
       transfer.items.add(window.__kvBig);
       slot.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));`,
    );
    await session.waitFor(() =>
      session.execute<boolean>(
        'return !!document.querySelector(".confirm-dialog .primary-button")',
      ),
    );
    figures.push(
      await timed(
        session,
        'read a 25 MB text file (after the confirmation)',
        'document.querySelector(".confirm-dialog .primary-button").click()',
        `const f = document.querySelector('.input-slot[data-side=left]');
         return !!f && (f.querySelector('.input-slot-name')?.textContent ?? '') === 'big.txt' &&
           !document.querySelector('.input-slot[data-side=left] .input-slot-status')?.textContent &&
           (document.querySelector('.intake-status')?.textContent ?? '').includes('比較できます');`,
      ),
    );
    // The peer: the same pasted text given to a plain text area of the intake's size.
    const peerMs = await session.execute<number>(
      `const field = document.createElement('textarea');
       field.style.cssText = 'position:fixed;left:0;top:0;width:640px;height:600px;font:12.5px monospace';
       document.body.append(field);
       const at = performance.now();
       field.value = arguments[0];
       void field.scrollHeight;
       const spent = performance.now() - at;
       field.remove();
       return spent;`,
      [left],
    );
    const toasts = await session.execute<string>(
      'return [...document.querySelectorAll("[data-notice]")].map((t) => t.textContent).join(" | ")',
    );
    await session.close();
    console.log('step | wall ms | longest main-thread block ms');
    for (const f of figures) console.log(`${f.step} | ${f.wallMs} | ${f.longestBlockMs}`);
    console.log(
      `peer: a plain text area laying out the same 1,000,000 characters | ${Math.round(peerMs)}`,
    );
    console.log(`notices: ${toasts}`);
  } finally {
    await driver.stop();
  }
}

await main();
