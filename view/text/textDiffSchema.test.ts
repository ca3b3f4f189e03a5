import { describe, expect, it } from 'vitest';
import { diffTextPlain } from './plainDiff';
import { textDiffResultSchema } from './textDiffSchema';
import type { TextDiffResult } from './textDiffTypes';

const good = diffTextPlain('one\ntwo\nthree\n', 'one\n2\nthree\nfour', false);
const HASH = 'a'.repeat(64);

function withRow(index: number, change: Record<string, unknown>): unknown {
  return { ...good, lines: good.lines.map((r, i) => (i === index ? { ...r, ...change } : r)) };
}

describe('the text diff result schema', () => {
  it('accepts what the engine makes, with and without profile evidence and inline ranges', () => {
    expect(textDiffResultSchema.safeParse(good).success).toBe(true);
    const modified = good.lines.findIndex((r) => r.type === 'modified');
    const profiled: TextDiffResult = {
      ...good,
      lines: good.lines.map((r, i) =>
        i === modified ? { ...r, inlineRanges: { left: [[0, 3]], right: [[0, 1]] } } : r,
      ),
      profileEvidence: {
        profileId: 'p',
        revision: 1,
        resultHash: HASH,
        settingsHash: HASH,
        changeCount: 2,
      },
    };
    expect(textDiffResultSchema.safeParse(profiled).success).toBe(true);
  });

  it.each([
    [
      'stats that do not count the rows',
      { ...good, stats: { ...good.stats, added: 0, total: 2 } },
      '差分統計が行と一致しません',
    ],
    ['a total that is not the sum', { ...good, stats: { ...good.stats, total: 99 } }, ''],
    ['an added row with a left line', withRow(1, { type: 'added' }), 'added 行'],
    ['an equal row without a right line', withRow(0, { rightLineNo: null }), 'equal 行'],
    ['a line number of zero', withRow(0, { leftLineNo: 0 }), '行番号'],
    ['an unknown row type', withRow(0, { type: 'moved' }), '行の種類'],
    [
      'an inline range past the content',
      withRow(1, { inlineRanges: { left: [[0, 99]], right: [] } }),
      '行の外',
    ],
    [
      'an inline range on a side without a line',
      withRow(3, { inlineRanges: { left: [[0, 0]], right: [] } }),
      '行のない側',
    ],
    ['a missing end-of-file flag', withRow(0, { leftNoNewlineAtEof: undefined }), '末尾改行'],
    ['an unknown line ending', { ...good, leftEol: 'cr' }, ''],
    ['rows that are not an array', { ...good, lines: {} }, ''],
    [
      'evidence with a short hash',
      {
        ...good,
        profileEvidence: {
          profileId: 'p',
          revision: 1,
          resultHash: 'ab',
          settingsHash: HASH,
          changeCount: 0,
        },
      },
      '',
    ],
  ])('refuses %s', (_name, value, words) => {
    const parsed = textDiffResultSchema.safeParse(value);
    expect(parsed.success).toBe(false);
    expect(parsed.error!.issues.map((i) => i.message).join(' ')).toContain(words);
  });
});
