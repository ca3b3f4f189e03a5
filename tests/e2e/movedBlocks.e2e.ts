import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { choosePath } from './nativeDialogs';
import { runProgramForFile } from './webdriver';
import {
  clickButton,
  compareTexts,
  dropFiles,
  freshIntake,
  setDiffOption,
  waitForText,
} from './workspacePage';

const app = runProgramForFile();

// A function moved from the top of a file to its bottom, with other lines
// between, and one line changed in place.
const fn = [
  'function total(items) {',
  '  let sum = 0;',
  '  for (const item of items) sum += item.price;',
  '  return sum;',
  '}',
];
const middle = Array.from({ length: 60 }, (_, i) => `const value${i} = ${i};`);
const left = `${[...fn, ...middle].join('\n')}\n`;
const right = `${[...middle.map((l, i) => (i === 30 ? 'const value30 = 300;' : l)), ...fn].join('\n')}\n`;

const shots = process.env.KELVORIN_E2E_SHOTS;
async function shot(name: string) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  writeFileSync(`${shots}/${name}`, await app.session.screenshot());
}

/** The background colour of the first row a selector finds, or '' when none is drawn. */
const colourOf = (css: string) =>
  app.session.execute<string>(
    'const e = document.querySelector(arguments[0]); return e ? getComputedStyle(e).backgroundColor : "";',
    [css],
  );

/** The right pane shows its line `line` inside its viewport. */
const rightLineInView = (line: number) =>
  app.session.execute<boolean>(
    `const pane = document.querySelector('.kv-diff-pane--right');
     const cell = pane?.querySelector('.kv-diff-gutter[data-line="' + arguments[0] + '"]');
     if (!pane || !cell) return false;
     const p = pane.getBoundingClientRect();
     const r = cell.getBoundingClientRect();
     return r.top >= p.top && r.bottom <= p.bottom;`,
    [line],
  );

describe('moved blocks in the real window', () => {
  it('colours the moved function at both places, jumps between them and shows them side by side', async () => {
    await freshIntake(app.session);
    await compareTexts(app.session, left, right);
    await setDiffOption(app.session, '統合表示', false);
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        'return document.querySelectorAll(".kv-diff-pane--left .kv-diff-row.kv-moved").length === 5',
      ),
    );
    await shot('moved-split.png');
    // Its own colour: neither the removed nor the added one, the same at both places.
    const movedLeft = await colourOf('.kv-diff-pane--left .kv-diff-row.kv-moved');
    const removed = await colourOf('.kv-diff-pane--left .kv-diff-row--modified:not(.kv-moved)');
    const added = await colourOf('.kv-diff-pane--right .kv-diff-row--modified:not(.kv-moved)');
    expect(movedLeft).not.toBe('');
    expect(removed).not.toBe('');
    expect(movedLeft).not.toBe(removed);
    expect(movedLeft).not.toBe(added);

    // The link at the old place names the new one and goes there.
    await waitForText(app.session, '.kv-diff-pane--left .kv-moved-jump', '移動（→ 61 行目）');
    await app.session.click('.kv-diff-pane--left .kv-moved-jump');
    await app.session.waitFor(() => rightLineInView(61));
    const marked = (side: string) =>
      app.session.execute<number>(
        'return document.querySelectorAll(".kv-diff-pane--" + arguments[0] + " .kv-moved--marked").length',
        [side],
      );
    await app.session.waitFor(async () => (await marked('right')) === 5);
    await waitForText(app.session, '.kv-screen-announcer', '移動先（右の 61 行目）へ移動しました');
    await shot('moved-jump.png');
    expect(await colourOf('.kv-diff-pane--right .kv-diff-row.kv-moved')).toBe(movedLeft);
    // And back: the old place is marked too.
    await app.session.click('.kv-diff-pane--right .kv-moved-jump');
    await app.session.waitFor(async () => (await marked('left')) === 5);

    await app.session.click('.kv-diff-pane--left .kv-moved-compare');
    await waitForText(app.session, '.kv-moved-compare-panel', '左 1–5 行目 → 右 61–65 行目');
    const panelRows = await app.session.execute<number>(
      'return document.querySelectorAll(".kv-moved-compare-panel tbody tr").length',
    );
    expect(panelRows).toBe(5);
    await shot('moved-side-by-side.png');
  });

  it('counts the move in the list of changes and shows only the changes that hold it', async () => {
    await freshIntake(app.session);
    await compareTexts(app.session, left, right);
    await waitForText(app.session, '.change-list .filter-chip.status-moved', '移動 1');
    const labels = () =>
      app.session.execute<string[]>(
        'return [...document.querySelectorAll(".change-list-items .change-label")].map((l) => l.textContent)',
      );
    // The comparison's own row, then its changes.
    expect(await labels()).toHaveLength(4);
    await app.session.click('.change-list .filter-chip.status-moved');
    await app.session.waitFor(async () => (await labels()).length === 3);
    expect((await labels()).slice(1)).toEqual([
      'function total(items) {',
      'function total(items) {',
    ]);
  });

  it('shows the block once in the unified view and looks for no move when the tab says so', async () => {
    await freshIntake(app.session);
    await compareTexts(app.session, left, right);
    await setDiffOption(app.session, '統合表示', true);
    await waitForText(app.session, '.kv-moved-origin', 'function total(items) {');
    const copies = () =>
      app.session.execute<number>(
        `return [...document.querySelectorAll('.kv-diff-row .kv-diff-code')]
           .filter((c) => c.textContent === '  let sum = 0;').length`,
      );
    // At the old place only the marker stands; the block is read at its new place.
    expect(await copies()).toBe(0);
    await waitForText(app.session, '.kv-moved-origin .kv-moved-jump', '移動元（→ 61 行目）');
    await shot('moved-unified.png');
    await app.session.click('.kv-moved-origin .kv-moved-jump');
    await app.session.waitFor(async () => (await copies()) === 1);
    await setDiffOption(app.session, '統合表示', false);
    await app.session.execute(
      `[...document.querySelectorAll('.results-option')].find((l) => l.textContent.includes('移動を検出'))?.querySelector('input')?.click()`,
    );
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `return !!document.querySelector('.kv-diff-pane--left .kv-diff-row') &&
           document.querySelectorAll('.kv-diff-row.kv-moved').length === 0`,
      ),
    );
  });
});

describe('texts that differ only in bytes that do not decode', () => {
  it('are shown as different', async () => {
    await freshIntake(app.session);
    await dropFiles(app.session, 0, [{ name: 'a.txt', bytes: [0x63, 0x61, 0x66, 0xe9, 0x0a] }]);
    await dropFiles(app.session, 1, [{ name: 'b.txt', bytes: [0x63, 0x61, 0x66, 0xe8, 0x0a] }]);
    await waitForText(app.session, '.intake-status', '比較できます');
    await app.session.click('.intake-footer .primary-button');
    await waitForText(app.session, '.kv-diff-counter', '1 / 1 差分');
    const banner = await app.session.execute<string>(
      'return document.querySelector(".kv-diff-header")?.textContent ?? ""',
    );
    expect(banner).not.toContain('完全一致');
  });
});

describe('a pair held by the large-text engine', () => {
  it('says that moves are not looked for there', async () => {
    await freshIntake(app.session);
    const paths = {
      left: join(app.home, 'moved-left.log'),
      right: join(app.home, 'moved-right.log'),
    };
    writeFileSync(paths.left, left);
    writeFileSync(paths.right, right);
    for (const side of ['left', 'right'] as const) {
      await app.session.execute(
        `const slot = document.querySelector('.input-slot[data-side="' + arguments[0] + '"]');
         [...slot.querySelectorAll('button')].find((b) => b.textContent.includes('大容量テキスト')).click();`,
        [side],
      );
      await choosePath(`${side === 'left' ? '左' : '右'}の大容量テキストを選択`, paths[side]);
      await waitForText(app.session, `.input-slot[data-side="${side}"] .file-card-note`, '端末内');
    }
    await clickButton(app.session, '比較する');
    await waitForText(app.session, '.results-note', '大容量テキストでは移動検出を行いません');
    await shot('moved-large-text.png');
  });
});
