import { describe, expect, it } from 'vitest';
import { builtInProfile, BUILT_IN_WORD_ID } from '../../view/text/profiles/builtInProfiles';
import { runProgramForFile } from './webdriver';
import { freshIntake, typeLines } from './workspacePage';

const app = runProgramForFile();

/** Presses a button by its text, as a click would, also while a notice lies over it. */
const clickButton = (label: string) =>
  app.session.execute(
    `const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === arguments[0]);
     if (!b) throw new Error('no button ' + arguments[0]);
     b.click();`,
    [label],
  );

/** Chooses a profile in the bar's list, as picking it from the open list does. */
const chooseProfile = (id: string) =>
  app.session.execute(
    `const select = document.querySelector('select.kv-profile-select');
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, arguments[0]);
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    [id],
  );

interface BarState {
  status: string | null;
  announced: string | null;
  evidence: string | null;
  hashes: string[];
  marks: string[];
}

const barState = () =>
  app.session.execute<BarState>(
    `const text = (css) => document.querySelector(css)?.textContent ?? null;
     return {
       status: text('.kv-profile-status'),
       announced: text('.kv-profile-message[role="status"]'),
       evidence: text('.kv-profile-evidence summary'),
       hashes: [...document.querySelectorAll('.kv-profile-evidence code')].map((c) => c.textContent),
       marks: [...document.querySelectorAll('.results .kv-inline--removed')].map((m) => m.textContent),
     };`,
  );

async function waitForBar(check: (state: BarState) => boolean): Promise<BarState> {
  let last: BarState | null = null;
  try {
    await app.session.waitFor(async () => {
      last = await barState();
      return check(last);
    });
  } catch (error) {
    throw new Error(`the profile bar stayed at ${JSON.stringify(last)}`, { cause: error });
  }
  return last!;
}

/** Compares the two sample texts from an empty intake; resolves when the bar shows. */
async function compareSample(): Promise<void> {
  await freshIntake(app.session);
  await typeLines(app.session, `.input-slot[data-side="left"] textarea`, [
    'The quick brown fox',
    'Hello World',
    'りんご',
  ]);
  await typeLines(app.session, `.input-slot[data-side="right"] textarea`, [
    'The quick red fox',
    'hello world',
    'りんご',
  ]);
  await app.session.click('.intake-footer .primary-button');
  await waitForBar((s) => s.status !== null);
  // A profile applied by an earlier test stays with the tab: plain comparison first.
  const applied = await app.session.execute<boolean>(
    `return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'プロファイルを解除')`,
  );
  if (applied) await clickButton('プロファイルを解除');
  await waitForBar((s) => s.status === 'プロファイル未適用' && s.marks.length > 0);
}

describe('the profile bar in the program window', () => {
  it('compares with a built-in profile, shows its identity, and keeps it across a restart', async () => {
    await compareSample();
    const plain = await waitForBar((s) => s.status !== null && s.marks.length > 0);
    expect(plain.status).toBe('プロファイル未適用');
    expect(plain.evidence).toBeNull();
    // The plain diff marks characters inside the changed lines.
    expect(plain.marks).toContain('own');

    await chooseProfile(BUILT_IN_WORD_ID);
    await clickButton('選択した条件を適用');
    const applied = await waitForBar((s) => s.announced === '「単語単位」の条件で比較しました');
    expect(applied.status).toBe('適用中: 単語単位（版 1）');
    expect(applied.evidence).toBe('比較結果の識別情報（変更 3 件）');
    expect(applied.marks).toEqual(['brown', 'Hello', 'World']);
    expect(applied.hashes).toHaveLength(2);
    for (const hash of applied.hashes) expect(hash).toMatch(/^[0-9a-f]{64}$/);
    await app.session.click('.kv-profile-evidence summary');
    await app.screenshot('profile-applied.png');

    await clickButton('適用中の条件で再比較');
    const rerun = await waitForBar((s) => s.hashes.length === 2);
    expect(rerun.hashes).toEqual(applied.hashes);

    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        `const raw = localStorage.getItem('kelvorin.session.v1');
         return !!raw && JSON.parse(raw).appliedProfile?.id === arguments[0];`,
        [BUILT_IN_WORD_ID],
      ),
    );
    await app.restart();
    // The same inputs, conditions and engine give the same result again.
    const restored = await waitForBar((s) => s.hashes.length === 2);
    expect(restored.status).toBe('適用中: 単語単位（版 1）');
    expect(restored.hashes).toEqual(applied.hashes);

    await clickButton('プロファイルを解除');
    const cleared = await waitForBar(
      (s) => s.status === 'プロファイル未適用' && s.marks.length > 0,
    );
    expect(cleared.evidence).toBeNull();
    expect(cleared.marks).toEqual(plain.marks);
  });

  it('offers a profile saved in the window and compares with its rules', async () => {
    const word = builtInProfile(BUILT_IN_WORD_ID)!;
    const profile = {
      ...word,
      id: 'profile-7d3f0c2e-5b1a-4c8e-9f6d-2a4b8c0e1f3a',
      name: '大文字小文字を無視',
      description: null,
      origin: 'user',
      readOnly: false,
      settings: { ...word.settings, ignore: { ...word.settings.ignore, ignoreCase: true } },
    };
    await compareSample();
    // As the settings page of this window would save it.
    await app.session.execute(
      `kelvorinStorage.setItem('kelvorin.profiles.v1', JSON.stringify({ schemaVersion: 1, profiles: [arguments[0]] }));
       window.dispatchEvent(new Event('kelvorin:profiles-changed'));`,
      [profile],
    );
    await app.session.waitFor(() =>
      app.session.execute<boolean>(
        'return !!document.querySelector(`option[value="${arguments[0]}"]`)',
        [profile.id],
      ),
    );
    await chooseProfile(profile.id);
    await clickButton('選択した条件を適用');
    const applied = await waitForBar(
      (s) => s.announced === '「大文字小文字を無視」の条件で比較しました',
    );
    expect(applied.status).toBe('適用中: 大文字小文字を無視（版 1）');
    expect(applied.evidence).toBe('比較結果の識別情報（変更 1 件）');
    expect(applied.marks).toEqual(['brown']);
    await app.session.click('.kv-profile-evidence summary');
    await app.screenshot('profile-stored.png');
  });
});
