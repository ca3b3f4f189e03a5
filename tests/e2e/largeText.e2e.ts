// Large texts through the window as a person meets them: the 大容量テキスト
// button of each side, the real GTK dialog, the job's progress and cancel,
// the rows of the result, a file changed after it was picked, and the engine
// holding nothing once the tab is closed.
import { beforeAll, describe, expect, it } from 'vitest';
import { appendFileSync, createWriteStream } from 'node:fs';
import { join } from 'node:path';
import { once } from 'node:events';
import { runProgramForFile } from './webdriver';
import { choosePath as chooseFile } from './nativeDialogs';
import { clickButton, freshIntake, waitForText } from './workspacePage';

const app = runProgramForFile();

/** Writes `lines` numbered lines; every `changeEvery`-th line differs when `changed`. */
async function writeLines(path: string, lines: number, changed: boolean, changeEvery = 100) {
  const out = createWriteStream(path);
  const chunk: string[] = [];
  for (let k = 0; k < lines; k += 1) {
    const mark = changed && k % changeEvery === 7 ? ' (changed)' : '';
    chunk.push(`line ${k} of a long generated text for the native engine${mark}\n`);
    if (chunk.length === 10000) {
      if (!out.write(chunk.join(''))) await once(out, 'drain');
      chunk.length = 0;
    }
  }
  out.end(chunk.join(''));
  await once(out, 'finish');
}

async function pickBothSides(left: string, right: string): Promise<void> {
  await clickSideButton('left');
  await chooseFile('左の大容量テキストを選択', left);
  await waitForText(app.session, '.input-slot[data-side="left"] .file-card-note', '端末内');
  await clickSideButton('right');
  await chooseFile('右の大容量テキストを選択', right);
  await waitForText(app.session, '.input-slot[data-side="right"] .file-card-note', '端末内');
}

async function clickSideButton(side: 'left' | 'right'): Promise<void> {
  await app.session.execute(
    `const slot = document.querySelector('.input-slot[data-side="' + arguments[0] + '"]');
     [...slot.querySelectorAll('button')].find((b) => b.textContent.includes('大容量テキスト')).click();`,
    [side],
  );
}

const bodyText = () => app.session.execute<string>('return document.body.innerText');

let big: { left: string; right: string };

beforeAll(async () => {
  // Large enough that the job is seen running and can be cancelled.
  big = { left: join(app.home, 'big-left.log'), right: join(app.home, 'big-right.log') };
  await writeLines(big.left, 2_500_000, false);
  await writeLines(big.right, 2_500_000, true);
}, 120_000);

const bigRowsShown = () =>
  app.session.execute<boolean>(
    'return !!document.querySelector("[role=tabpanel]:not([hidden]) .native-scroller .kv-diff-row--modified")',
  );

/** The big pair's rows on screen: left by an earlier test, or compared here. */
async function bigResult(): Promise<void> {
  if (await bigRowsShown()) return;
  await freshIntake(app.session);
  await pickBothSides(big.left, big.right);
  await clickButton(app.session, '比較する');
  await app.session.waitFor(bigRowsShown, 120_000);
}

describe('large texts in the window', () => {
  it('shows the moving progress, cancels, and then compares to rows on screen', async () => {
    await freshIntake(app.session);
    await pickBothSides(big.left, big.right);
    await app.screenshot('large-intake.png');
    await clickButton(app.session, '比較する');
    await app.session.waitFor(async () => /Vantorで比較(中|待機中)…/.test(await bodyText()));
    const percents = new Set<string>();
    await app.session.waitFor(async () => {
      const value = await app.session.execute<string | null>(
        `return document.querySelector('.native-progress-bar')?.getAttribute('value') ?? null`,
      );
      if (value !== null) percents.add(value);
      return percents.size >= 2;
    });
    await app.screenshot('large-progress.png');
    await clickButton(app.session, 'キャンセル');
    await waitForText(app.session, '.native-progress-title', '比較をキャンセルしました');

    await clickButton(app.session, 'もう一度比較する');
    await app.session.waitFor(
      () =>
        app.session.execute<boolean>(
          'return !!document.querySelector(".native-scroller .kv-diff-row--modified")',
        ),
      120_000,
    );
    expect(await bodyText()).toContain('~25,000');
    await app.screenshot('large-rows.png');

    // Alt+↓ jumps to the first change; the last change is reached through the map's end.
    await app.session.execute(
      `document.querySelector('.native-scroller').focus();
       window.dispatchEvent(new KeyboardEvent('keydown', { code: 'ArrowDown', key: 'ArrowDown', altKey: true, bubbles: true }));`,
    );
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        'return !!document.querySelector(".kv-diff-row.is-active-hunk")',
      ),
    );
  }, 240_000);

  it('searches the whole result in the engine', async () => {
    await bigResult();
    await app.session.execute(
      `window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true, bubbles: true }));`,
    );
    await app.session.waitFor(() =>
      app.session.execute<boolean>('return !!document.querySelector(".kv-diff-search-field")'),
    );
    await app.session.execute(
      `const field = document.querySelector('.kv-diff-search-field');
       const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
       set.call(field, 'line 2499907 of');
       field.dispatchEvent(new Event('input', { bubbles: true }));
       field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`,
    );
    await waitForText(app.session, '.kv-diff-search-counter', '2499908 行目');
    await app.session.waitFor(() =>
      app.session.execute<boolean>('return !!document.querySelector("mark.kv-hit--active")'),
    );
    await app.screenshot('large-search.png');
  }, 240_000);

  it('gives the engine back the session when the tab is closed', async () => {
    await bigResult();
    const sessionId = await app.session.execute<string>(
      `return document.querySelector('[data-native-session]').dataset.nativeSession`,
    );
    expect(sessionId).toMatch(/^session-/);
    expect(
      (await app.session.invoke('native_get_comparison_summary', { sessionId })).ok,
    ).toBeTruthy();
    // A second tab, so that closing this one removes it instead of replacing it.
    await app.session.click('button[aria-label="新しい比較を開く"]');
    await app.session.execute(
      `[...document.querySelectorAll('button[aria-label$="を閉じる"]')][0].click()`,
    );
    await app.session.waitFor(async () => {
      const answer = await app.session.invoke('native_get_comparison_summary', { sessionId });
      return answer.error === '比較セッションは期限切れです。もう一度比較してください';
    });
  }, 240_000);

  it('fails with its message when a file changed after it was picked', async () => {
    const left = join(app.home, 'edited-left.txt');
    const right = join(app.home, 'edited-right.txt');
    await writeLines(left, 1000, false);
    await writeLines(right, 1000, true);
    await freshIntake(app.session);
    await pickBothSides(left, right);
    appendFileSync(left, 'one more line\n');
    await clickButton(app.session, '比較する');
    await waitForText(app.session, '.worker-failure', 'ネイティブ比較に失敗しました');
    expect(await bodyText()).toContain(
      'edited-left.txt は選択後に変更されました。選び直してください',
    );
    await app.screenshot('large-edited.png');
  }, 120_000);
});
