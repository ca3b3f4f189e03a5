import { describe, expect, it } from 'vitest';
import { compareCharacters } from './characterStrategy';
import { TextMatcherResourceLimitError } from './precisionErrors';
import { compareSmart } from './smartStrategy';
import type { TextChangeDraft } from './strategyTypes';
import { WordBudget } from './wordBudget';
import { compareWords } from './wordStrategy';

/** kind, then each side's covered text. */
function brief(left: string, right: string, drafts: readonly TextChangeDraft[]) {
  return drafts.map((draft) => {
    const cover = (text: string, side: 'left' | 'right') =>
      draft.locations[side].map((r) => text.slice(r.startOffset, r.endOffset)).join('|');
    return `${draft.kind}:${cover(left, 'left')}>${cover(right, 'right')}`;
  });
}

const words = (left: string, right: string) =>
  brief(left, right, compareWords(left, right, new WordBudget()));
const characters = (left: string, right: string) =>
  brief(left, right, compareCharacters(left, right));
const smart = (left: string, right: string) => brief(left, right, compareSmart(left, right));

describe('word strategy', () => {
  it('covers 晴れ against 雨 in 「今日は晴れ」 against 「今日は雨」', () => {
    expect(words('今日は晴れ', '今日は雨')).toEqual(['modified:晴れ>雨']);
  });

  it.each([
    ['same text', 'same text', []],
    ['the quick fox', 'the slow fox', ['modified:quick>slow']],
    ['a b', 'a b c', ['added:> c']],
    ['a b c', 'a c', ['removed:b >']],
    ['x = (1)', 'x = [1]', ['modified:(>[', 'modified:)>]']],
  ])('compares %j with %j', (left, right, expected) => {
    expect(words(left, right)).toEqual(expected);
  });

  it('trims line breaks that pair up across the sides off the spans', () => {
    expect(words('a\nb\n', 'a\nc\n')).toEqual(['modified:b>c']);
    expect(words('one\ntwo', 'one\n\ntwo')).toEqual(['added:>\n']);
  });

  it('describes its matcher on every change', () => {
    const [change] = compareWords('a', 'b', new WordBudget());
    expect(change?.details).toEqual({
      matcher: {
        strategy: 'word',
        contractVersion: 1,
        textRangeUnit: 'utf16-code-unit',
        textRangeEnd: 'exclusive',
        extensions: {
          lexicalPolicy: 'deterministic-v1',
          unicodeSegmentation: 'unicode-17.0.0-uax29-r47',
          alignment: 'positional-symbol+bidirectional-myers-v1',
        },
      },
      extensions: {},
    });
    expect(change).toMatchObject({ confidence: 1, beforeSummary: 'a', afterSummary: 'b' });
  });

  it('names the edit-distance limit when the token alignment is too long', () => {
    // No token in common, so the alignment knows its length without comparing.
    const left = Array.from({ length: 2100 }, (_, i) => `l${i}`).join('+');
    const right = Array.from({ length: 2100 }, (_, i) => `r${i}`).join('-');
    expect(() => compareWords(left, right, new WordBudget())).toThrow(
      TextMatcherResourceLimitError,
    );
    try {
      compareWords(left, right, new WordBudget());
    } catch (error) {
      expect((error as TextMatcherResourceLimitError).limit).toBe('editDistance');
      expect((error as Error).message).toBe(
        'text matcher editDistance limit exceeded: 4097 > 4096',
      );
    }
  });
});

describe('character strategy', () => {
  it.each([
    ['kitten', 'sitting', ['modified:k>s', 'modified:e>i', 'added:>g']],
    ['今日は晴れ', '今日は雨', ['modified:晴れ>雨']],
    ['colour', 'color', ['removed:u>']],
    ['e\u0301t\u00e9', 'et\u00e9', ['modified:e\u0301>e']],
    ['a+b', 'a-b', ['modified:+>-']],
  ])('compares %j with %j', (left, right, expected) => {
    expect(characters(left, right)).toEqual(expected);
  });
});

describe('smart strategy', () => {
  it('compares changed lines word by word and keeps equal lines out', () => {
    const left = 'alpha beta\nsame line\ngamma\n';
    const right = 'alpha delta\nsame line\ngamma\nadded line\n';
    expect(smart(left, right)).toEqual(['modified:beta>delta', 'added:>added line\n']);
    const [first] = compareSmart(left, right);
    expect(first?.details.extensions).toEqual({
      smart: {
        lineAlignment: 'line-myers+similarity-v1',
        pairing: 'similarity',
        similarityMilli: 500,
      },
    });
  });

  it('reports a changed line break of an equal line', () => {
    expect(smart('a\r\nb\n', 'a\nb\n')).toEqual(['modified:\r\n>\n']);
  });

  it('pairs similar lines and leaves dissimilar ones removed or added', () => {
    const left = 'function total(items) {\nreturn sum;\n}\n';
    const right = 'function total(values) {\nconsole.log(1);\nreturn sum;\n}\n';
    expect(smart(left, right)).toEqual(['modified:items>values', 'added:>console.log(1);\n']);
  });

  it('hands a final line break over to the added line that follows', () => {
    expect(smart('x\nalpha beta', 'x\nalpha beta gamma\nc')).toEqual([
      'added:> gamma',
      'added:>\nc',
    ]);
  });

  it('fails at once when the line counts differ by more than 4096', () => {
    expect(() => compareSmart('', '\n'.repeat(4097))).toThrow(
      'text matcher smartLineEditDistance limit exceeded: 4097 > 4096',
    );
  });
});
