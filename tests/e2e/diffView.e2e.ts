import { beforeEach, describe, expect, it } from 'vitest';
import { Keys, runProgramForFile } from './webdriver';
import { compareTexts, freshIntake, setDiffOption, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();

const lines = Array.from({ length: 40 }, (_, i) => `行 ${i + 1}: const value${i + 1} = ${i};`);
const left = lines.join('\n') + '\n';
const right =
  lines
    .map((l, i) => (i === 4 ? '行 5: const value5 = 500;' : i === 34 ? '行 35: 追加された行' : l))
    .join('\n') + '\n';

// Each test starts from the same diff: compared anew (so at its first change,
// with no search open), split, unfolded.
beforeEach(async () => {
  await freshIntake(app.session);
  await compareTexts(app.session, left, right);
  await setDiffOption(app.session, '統合表示', false);
  await setDiffOption(app.session, '変更のない行を折りたたむ', false);
});

const buttonDisabled = (label: string) =>
  app.session.execute<boolean>(
    'return document.querySelector(`button[aria-label="${arguments[0]}"]`).disabled',
    [label],
  );

describe('reading a diff in the real window', () => {
  it('steps between changes with Alt+↓ and stops at the last one', async () => {
    expect(await textOf(app.session, '.kv-diff-counter')).toBe('1 / 2 差分');
    expect(await buttonDisabled('前の差分へジャンプ')).toBe(true);
    await app.session.chord(Keys.alt, Keys.down);
    await waitForText(app.session, '.kv-diff-counter', '2 / 2 差分');
    expect(await buttonDisabled('次の差分へジャンプ')).toBe(true);
    await app.session.chord(Keys.alt, Keys.up);
    await waitForText(app.session, '.kv-diff-counter', '1 / 2 差分');
  });

  it('folds unchanged runs and expands one on request', async () => {
    await setDiffOption(app.session, '変更のない行を折りたたむ', true);
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        'return document.querySelectorAll(".kv-diff-fold-button").length > 0',
      ),
    );
    const labels = await app.session.execute<string[]>(
      'return [...document.querySelectorAll(".kv-diff-pane--left .kv-diff-fold-button")].map((b) => b.textContent)',
    );
    // 40 lines, changes at 5 and 35, 3 lines of context: 1 leading row stays, 23 in the middle, 2 at the end.
    expect(labels).toEqual(['+ 23 行の変更なし部分を展開', '+ 2 行の変更なし部分を展開']);
    await app.session.execute(
      'document.querySelector(".kv-diff-pane--left .kv-diff-fold-button").click()',
    );
    await waitForText(
      app.session,
      '.kv-diff-pane--left .kv-diff-fold-button',
      '− 23 行の変更なし部分を折りたたむ',
    );
  });

  it('finds text with Ctrl+F and counts the hits', async () => {
    await app.session.chord(Keys.control, 'f');
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        'return document.activeElement?.classList.contains("kv-diff-search-field")',
      ),
    );
    await app.session.typeText('value3');
    // value3 and value30..value39 on both sides, the changed 35th line excepted on the right.
    // The counter follows each typed key; the whole query gives 21.
    await app.session.waitFor(async () =>
      /^1 \/ 21/.test((await textOf(app.session, '.kv-diff-search-counter')) ?? ''),
    );
    await app.session.chord(Keys.escape);
  });

  it('switches to the unified view and back with the active change kept on screen', async () => {
    await app.session.chord(Keys.alt, Keys.down);
    await waitForText(app.session, '.kv-diff-counter', '2 / 2 差分');
    // The added 35th line, inside the pane's visible part.
    const activeOnScreen = () =>
      app.session.execute<boolean>(
        `const pane = document.querySelector('.kv-diff-pane--unified, .kv-diff-pane--right');
         const cell = [...pane.querySelectorAll('.kv-diff-row')].find((r) => r.textContent.includes('追加された行'));
         if (!cell) return false;
         const p = pane.getBoundingClientRect();
         const c = cell.getBoundingClientRect();
         return c.top >= p.top && c.bottom <= p.bottom;`,
      );
    await app.session.waitFor(activeOnScreen);
    await setDiffOption(app.session, '統合表示', true);
    await app.session.waitFor(() =>
      app.session.execute<boolean>('return !!document.querySelector(".kv-diff-pane--unified")'),
    );
    await app.session.waitFor(activeOnScreen);
    expect(await textOf(app.session, '.kv-diff-counter')).toBe('2 / 2 差分');
    await app.screenshot('unified.png');
    await setDiffOption(app.session, '統合表示', false);
    await app.session.waitFor(activeOnScreen);
    expect(await textOf(app.session, '.kv-diff-counter')).toBe('2 / 2 差分');
  });
});
