import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';
import { clickButton, compareTexts, dropFiles, paste, waitForText } from './workspacePage';

const app = runProgramForFile();

/** Lines long enough to need sideways scrolling near the top, short ones below. */
function longLines(tag: string): string {
  const lines: string[] = [];
  for (let i = 0; i < 400; i += 1) {
    const body = i < 20 ? `${'wide_column_'.repeat(30)}${tag}` : `short ${i}`;
    lines.push(i % 50 === 3 ? `${body} ${tag}` : body);
  }
  return `${lines.join('\n')}\n`;
}

const panes = () =>
  app.session.execute<{ left: number; right: number; top: number }>(
    `const [l, r] = document.querySelectorAll('.results .kv-diff-pane');
     return { left: l.scrollLeft, right: r.scrollLeft, top: l.scrollTop };`,
  );

describe('reading a comparison in the program window', () => {
  it('scrolls both panes sideways together and keeps the column through vertical scrolls', async () => {
    await app.session.waitFor(() =>
      app.session.execute<boolean>('return document.querySelectorAll(".input-slot").length === 2'),
    );
    const tabsBefore = await app.session.execute<number>(
      'return document.querySelector(".tab-list").getBoundingClientRect().left',
    );
    await compareTexts(app.session, longLines('a'), longLines('b'));
    // The tab bar stays where it was when the results take the intake's place.
    expect(
      await app.session.execute<number>(
        'return document.querySelector(".tab-list").getBoundingClientRect().left',
      ),
    ).toBe(tabsBefore);
    await app.session.execute(
      `const pane = document.querySelector('.results .kv-diff-pane--left');
       pane.dispatchEvent(new WheelEvent('wheel', { bubbles: true, deltaX: 300 }));
       pane.scrollLeft = 300;`,
    );
    await app.session.waitFor(async () => (await panes()).right === 300);
    // Down to rows whose lines are short: neither pane may snap back to column 0.
    await app.session.execute(
      `const pane = document.querySelector('.results .kv-diff-pane--right');
       pane.dispatchEvent(new WheelEvent('wheel', { bubbles: true, deltaY: 4000 }));
       pane.scrollTop = 4000;`,
    );
    await app.session.waitFor(async () => (await panes()).top === 4000);
    await new Promise((r) => setTimeout(r, 300));
    expect(await panes()).toEqual({ left: 300, right: 300, top: 4000 });
    await app.screenshot('sideways.png');
  });

  it('shows the separators of changes only and the file text without ligatures', async () => {
    await app.session.execute(
      `const box = [...document.querySelectorAll('.results .kv-diff-option')]
         .find((l) => l.textContent.includes('変更行のみ')).querySelector('input');
       box.click();`,
    );
    await waitForText(app.session, '.results .kv-diff-gap', '行の変更なし');
    const gaps = await app.session.execute<string[]>(
      `return [...document.querySelectorAll('.results .kv-diff-pane--left .kv-diff-gap')]
         .map((g) => g.textContent);`,
    );
    expect(gaps.slice(0, 2)).toEqual(['⋯ 33 行の変更なし', '⋯ 49 行の変更なし']);
    const style = await app.session.execute<string[]>(
      `const s = getComputedStyle(document.querySelector('.results .kv-diff-table'));
       return [s.fontVariantLigatures, s.fontFeatureSettings];`,
    );
    expect(style[0]).toBe('none');
    expect(style[1]).toMatch(/"calt" 0/);
    await app.screenshot('changes-only.png');
  });

  it('colours a C++ header, names pasted texts by their first lines and clears notices on Escape', async () => {
    await app.session.execute('document.querySelector(".back-control").click()');
    await clickButton(app.session, 'すべてクリア');
    const header = '#if __cplusplus >= 201402L\nconstexpr int answer = 42; // ok\n#endif\n';
    const bytes = [...new TextEncoder().encode(header)];
    await dropFiles(app.session, 0, [{ name: 'answer.hpp', bytes }]);
    await waitForText(app.session, '[data-notices]', 'answer.hpp を読み込みました');
    await dropFiles(app.session, 1, [
      { name: 'answer2.hpp', bytes: [...new TextEncoder().encode(header.replace('42', '43'))] },
    ]);
    await waitForText(app.session, '.intake-status', '比較できます');
    await app.session.click('.intake-footer .primary-button');
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `return [...document.querySelectorAll('.results .kv-diff-code span')]
           .some((s) => (s.getAttribute('style') ?? '').includes('--kv-syntax-'));`,
      ),
    );
    // The notices sit clear of the panes' lines and go away on Escape.
    const overlap = await app.session.execute<boolean>(
      `const panes = [...document.querySelectorAll('.results .kv-diff-pane')].map((p) => p.getBoundingClientRect());
       return [...document.querySelectorAll('[data-notice]')].some((t) => {
         const r = t.getBoundingClientRect();
         return panes.some((pane) =>
           r.left < pane.right && r.right > pane.left && r.top < pane.bottom && r.bottom > pane.top);
       });`,
    );
    expect(overlap).toBe(false);
    // All lines again, for a look at ">=" drawn as two characters.
    await app.session.execute(
      `[...document.querySelectorAll('.results .kv-diff-option')]
         .find((l) => l.textContent.includes('変更行のみ')).querySelector('input').click();`,
    );
    await waitForText(app.session, '.results .kv-diff-pane--left', '201402L');
    await app.screenshot('header-colours.png');
    await app.session.execute('document.activeElement?.blur()');
    await app.session.chord('\uE00C');
    await app.session.waitFor(() =>
      app.session.execute<boolean>('return !document.querySelector("[data-notice]")'),
    );

    await app.session.execute('document.querySelector(".back-control").click()');
    await clickButton(app.session, 'すべてクリア');
    await paste(app.session, 'left', '\n  議事録 2026年12月  \n本文\n');
    await paste(app.session, 'right', '議事録 2026年12月（改訂）\n本文\n');
    const tab = await app.session.execute<{ text: string; title: string; name: string }>(
      `const t = document.querySelector('[role="tab"][aria-selected="true"]');
       return { text: t.textContent, title: t.title, name: t.getAttribute('aria-label') };`,
    );
    expect(tab.text).toBe('議事録 2026年12月 ↔ 議事録 2026年12月（改訂）');
    expect(tab.title).toBe(tab.text);
    expect(tab.name).toBe(tab.text);
  });
});
