import { describe, expect, it } from 'vitest';
import { builtInProfile, BUILT_IN_SMART_ID } from '../profiles/builtInProfiles';
import { MAIN_THREAD_WORK_BUDGET, runTextDiffWithinBudget } from './textDiffBudget';
import { runTextDiff } from './textDiffJob';

function twoLineText(count: number, share: number, seed: number): string {
  let state = seed;
  const lines: string[] = [];
  for (let i = 0; i < count; i++) {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    lines.push(state / 0x80000000 < share ? 'a' : 'b');
  }
  return `${lines.join('\n')}\n`;
}

describe('runTextDiffWithinBudget', () => {
  it('gives the same result as the worker job while the work stays small', () => {
    const payload = { leftText: 'a\nb\nc\n', rightText: 'a\nB\nc\nd', ignoreWhitespace: false };
    expect(runTextDiffWithinBudget(payload)).toEqual(runTextDiff(payload));
    const spaced = { leftText: 'a  b\n', rightText: ' a b \n', ignoreWhitespace: true };
    expect(runTextDiffWithinBudget(spaced)).toEqual(runTextDiff(spaced));
  });

  it('gives up on a small pair that needs a long search', () => {
    // 50,000 lines drawn from two distinct lines on each side, within the
    // main thread's size limit, used to freeze the window for seconds.
    const payload = {
      leftText: twoLineText(50000, 0.9, 1),
      rightText: twoLineText(50000, 0.1, 2),
      ignoreWhitespace: false,
    };
    expect(payload.leftText.length + payload.rightText.length).toBeLessThanOrEqual(200000);
    expect(runTextDiffWithinBudget(payload)).toBeNull();
    expect(runTextDiffWithinBudget(payload, MAIN_THREAD_WORK_BUDGET)).toBeNull();
  });

  it('counts work, not time: the same pair always meets the same answer', () => {
    const payload = {
      leftText: twoLineText(3000, 0.5, 3),
      rightText: twoLineText(3000, 0.5, 4),
      ignoreWhitespace: false,
    };
    const verdicts = [1e4, 1e5, 1e6, 1e7].map((budget) => runTextDiffWithinBudget(payload, budget));
    expect(verdicts.map((result) => result === null)).toEqual(
      [1e4, 1e5, 1e6, 1e7].map((budget) => runTextDiffWithinBudget(payload, budget) === null),
    );
    // Enough budget finishes with the worker's own result.
    expect(verdicts[3]).toEqual(runTextDiff(payload));
    expect(verdicts[0]).toBeNull();
  });

  it('leaves every profile run to the worker', () => {
    const profile = builtInProfile(BUILT_IN_SMART_ID);
    if (profile === null) throw new Error('the smart built-in profile is missing');
    const payload = { leftText: 'a', rightText: 'b', ignoreWhitespace: false, profile };
    expect(runTextDiffWithinBudget(payload)).toBeNull();
  });
});
