// Two workbooks of 500,000 cells (a 10,000 × 50 sheet of numbers, dates and
// text, 1 % of cells changed) in the real program window: each side's read
// from the drop to its card, the comparison from "比較する" to the first
// cells on screen, and the number of cell elements in the document while the
// grid scrolls from top to bottom. Run under a virtual display:
//   xvfb-run -a dbus-run-session -- npx tsx bench/e2e/spreadsheet.bench.ts
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { utils, write } from '@e965/xlsx';
import { Driver, PROGRAM, type Session } from '../../tests/e2e/webdriver';
import { sized, skipped } from '../benchSize';

const ROWS = sized(10_000);
const COLS = 50;

function workbook(changed: boolean): number[] {
  const rows: unknown[][] = [];
  let seed = 12345;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let r = 0; r < ROWS; r++) {
    const row: unknown[] = [];
    for (let c = 0; c < COLS; c++) {
      const kind = c % 3;
      // Every other cell holds a value, so that the file stays inside the
      // reader's 5 MiB limit while the grid still has 500,000 cells.
      if ((r + c) % 2 === 1 && c !== COLS - 1) {
        row.push(null);
        continue;
      }
      let value: unknown =
        kind === 0
          ? r * COLS + c
          : kind === 1
            ? new Date(Date.UTC(2020, 0, 1 + ((r + c) % 2000)))
            : `品目${(r * 7 + c) % 500}`;
      if (changed && random() < 0.01) value = kind === 0 ? -1 : `変更-${r}-${c}`;
      row.push(value);
    }
    rows.push(row);
  }
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet(rows, { cellDates: true }), 'データ');
  return [
    ...new Uint8Array(
      write(book, { type: 'array', bookType: 'xlsx', compression: true }) as ArrayBuffer,
    ),
  ];
}

const onPath = (command: string) =>
  (process.env.PATH ?? '')
    .split(delimiter)
    .some((dir) => dir !== '' && existsSync(join(dir, command)));

async function timeUntil(session: Session, script: string, timeoutMs = 120000): Promise<number> {
  const ms = await session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const start = performance.now();
     const check = () => {
       if ((() => { ${script} })()) done(performance.now() - start);
       else if (performance.now() - start > ${timeoutMs}) done(-1);
       else setTimeout(check, 5);
     };
     check();`,
  );
  // A benchmark that timed out has no figure to give, and fails.
  if (ms < 0) throw new Error(`the window did not get there within ${timeoutMs / 1000} s`);
  return ms;
}

async function drop(
  session: Session,
  slot: number,
  name: string,
  bytes: number[],
): Promise<number> {
  await session.execute(
    `window.__kvFile = new File([new Uint8Array(arguments[0])], arguments[1]);`,
    [bytes, name],
  );
  return session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const slot = document.querySelectorAll('.input-slot')[arguments[0]];
     const transfer = new DataTransfer();
     transfer.items.add(window.__kvFile);
     const start = performance.now();
     slot.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
     const check = () => {
       if (slot.textContent.includes(arguments[1]) && !slot.textContent.includes('読み込み中')) done(performance.now() - start);
       else if (performance.now() - start > 60000) done(-1);
       else setTimeout(check, 5);
     };
     check();`,
    [slot, name],
  );
}

async function main(): Promise<void> {
  if (!existsSync(PROGRAM) || !onPath('WebKitWebDriver') || !process.env.DISPLAY) {
    skipped('spreadsheet: skipped (program, WebKitWebDriver or display missing)');
    return;
  }
  const left = workbook(false);
  const right = workbook(true);
  const driver = await Driver.start();
  try {
    const session = await driver.open();
    await driver.request('POST', `/session/${session.id}/timeouts`, { script: 600000 });
    await session.waitFor(() =>
      session.execute<boolean>('return document.querySelectorAll(".input-slot").length === 2'),
    );
    const readLeft = await drop(session, 0, 'before.xlsx', left);
    const readRight = await drop(session, 1, 'after.xlsx', right);
    if (readLeft < 0 || readRight < 0) throw new Error('a workbook was not read within 60 s');
    await session.waitFor(() =>
      session.execute<boolean>(
        `return (document.querySelector('.intake-status')?.textContent ?? '').includes('比較できます')`,
      ),
    );
    await session.execute(
      `[...document.querySelectorAll('button')].find((b) => b.textContent.includes('比較する')).click()`,
    );
    const compare = await timeUntil(
      session,
      `return !!document.querySelector('.sheet-grid .sheet-cell')`,
    );
    const scroll = await session.executeAsync<{ maxCells: number; steps: number }>(
      `const done = arguments[arguments.length - 1];
       const grid = document.querySelector('.sheet-grid');
       let maxCells = 0, steps = 0;
       const step = () => {
         maxCells = Math.max(maxCells, document.querySelectorAll('.sheet-cell').length);
         if (grid.scrollTop + grid.clientHeight >= grid.scrollHeight - 1) return done({ maxCells, steps });
         grid.scrollTop += grid.clientHeight * 3;
         steps++;
         requestAnimationFrame(() => requestAnimationFrame(step));
       };
       step();`,
    );
    const s = (x: number) => `${(x / 1000).toFixed(2)} s`;
    console.log(
      `spreadsheet ${ROWS} × ${COLS} (${(ROWS * COLS).toLocaleString('en-US')} cells per side, 1 % changed), in the window:`,
    );
    console.log(`  read: left ${s(readLeft)}, right ${s(readRight)} (limit 8 s each)`);
    console.log(`  compare to first cells on screen: ${s(compare)}`);
    console.log(
      `  whole comparison, both reads included: ${s(readLeft + readRight + compare)} (goal under 4 s)`,
    );
    console.log(
      `  scrolling top to bottom in ${scroll.steps} steps: at most ${scroll.maxCells} cell elements`,
    );
    await driver.request('DELETE', `/session/${session.id}`).catch(() => undefined);
  } finally {
    await driver.stop();
  }
}

await main();
