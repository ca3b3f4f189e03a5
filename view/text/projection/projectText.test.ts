import { describe, expect, it } from 'vitest';
import type { ComparisonSettings, NormalizationRule } from '../../contract';
import { textSettings } from '../profiles/builtInProfiles';
import { projectPair, projectText } from './projectText';
import {
  TextIgnorePatternError,
  TextNormalizationRuleError,
  TextProjectionLimitError,
} from './projectionErrors';

type Ignore = ComparisonSettings['ignore'];

function settingsWith(
  ignore: Partial<Ignore> = {},
  rules: NormalizationRule[] = [],
): ComparisonSettings {
  const base = textSettings('word');
  return { ...base, ignore: { ...base.ignore, ...ignore }, normalizationRules: rules };
}

const regexRule = (pattern: string, replacement: string, flags = ''): NormalizationRule => ({
  kind: 'regexReplace',
  id: `re-${pattern}`,
  name: 'rule',
  enabled: true,
  pattern,
  flags,
  replacement,
});

const pattern = (id: string, source: string, flags = '') => ({
  id,
  pattern: source,
  flags,
  scope: 'content' as const,
  enabled: true,
});

const projected = (text: string, settings: ComparisonSettings) =>
  projectText(text, settings).projection.text;

describe('projectText', () => {
  it('rewrites valid dates only, never one glued to a preceding digit', () => {
    const rule: NormalizationRule = {
      kind: 'date',
      id: 'd',
      name: 'date',
      enabled: true,
      inputFormats: ['YYYY/MM/DD'],
      outputFormat: 'DD.MM.YYYY',
      locale: null,
    };
    const { projection, side } = projectText(
      'a 2024/02/29 b 2023/02/29 c 12024/01/01 d 1900/02/29 e 2000/02/29',
      settingsWith({}, [rule]),
    );
    expect(projection.text).toBe(
      'a 29.02.2024 b 2023/02/29 c 12024/01/01 d 1900/02/29 e 29.02.2000',
    );
    expect(side.normalizationReplacements).toBe(2);
  });

  it.each([
    ['YY-M-D', 'YYYY/MM/DD', '68-1-5 69-12-31', '2068/01/05 1969/12/31'],
    ['D.M.YYYY', 'YYYY-MM-DD', '5.3.2021 31.4.2021', '2021-03-05 31.4.2021'],
  ])('reads %s dates into %s', (input, output, text, expected) => {
    const rule: NormalizationRule = {
      kind: 'date',
      id: 'd',
      name: 'date',
      enabled: true,
      inputFormats: [input],
      outputFormat: output,
      locale: 'ja-JP',
    };
    expect(projected(text, settingsWith({}, [rule]))).toBe(expected);
  });

  it.each([
    ['YYYY/MM', 'date format needs year, month and day: YYYY/MM'],
    ['YYYY/MM/DD/YY', 'date format repeats year: YYYY/MM/DD/YY'],
    ['YYYY/MM/DDx', 'unsupported date format token "x": YYYY/MM/DDx'],
    ['YYY/MM/DD', 'unsupported date format token "Y": YYY/MM/DD'],
  ])('rejects the date format %s', (format, reason) => {
    const rule: NormalizationRule = {
      kind: 'date',
      id: 'bad',
      name: 'date',
      enabled: true,
      inputFormats: [format],
      outputFormat: 'YYYY/MM/DD',
      locale: null,
    };
    expect(() => projectText('x', settingsWith({}, [rule]))).toThrow(
      new TextNormalizationRuleError('bad', reason),
    );
  });

  it('turns a tab between words into a space and drops trailing runs for whitespace changes', () => {
    const { projection, side } = projectText(
      'a\tb c  d  \ne ',
      settingsWith({ whitespace: 'changes' }),
    );
    expect(projection.text).toBe('a b c d\ne');
    expect(side.whitespaceRunsChanged).toBe(4);
    expect(projectText('a b', settingsWith({ whitespace: 'changes' })).side).toMatchObject({
      whitespaceRunsChanged: 0,
    });
  });

  it('keeps touching matches as two masks and merges overlapping ones', () => {
    const touching = projectPair(
      'abcd',
      '',
      settingsWith({ patterns: [pattern('p1', 'ab'), pattern('p2', 'cd')] }),
    );
    expect(touching.left.text).toBe('\uffff\uffff');
    expect(touching.record.sides.left.patternSpansMasked).toBe(2);
    const overlapping = projectPair(
      'abcd',
      'xbcdx',
      settingsWith({ patterns: [pattern('p1', 'abc'), pattern('p2', 'bcd')] }),
    );
    expect(overlapping.left.text).toBe('\uffff');
    expect(overlapping.right.text).toBe('x\uffffx');
    expect(overlapping.record.ignore.patterns).toEqual([
      { id: 'p1', matches: { left: 1, right: 0 } },
      { id: 'p2', matches: { left: 1, right: 1 } },
    ]);
    expect(overlapping.left.mapStart(0)).toBe(0);
    expect(overlapping.left.mapEnd(1)).toBe(4);
  });

  it('widens a mask that would split a surrogate pair', () => {
    const text = 'a\ud83d\ude00b';
    expect(projected(text, settingsWith({ patterns: [pattern('p', '\\ude00')] }))).toBe('a\uffffb');
  });

  it('replaces a literal case-insensitively when matchCase is off', () => {
    const rule: NormalizationRule = {
      kind: 'literalReplace',
      id: 'l',
      name: 'literal',
      enabled: true,
      search: 'ABC',
      replacement: '$&x',
      matchCase: false,
    };
    expect(projected('abc Abc ABC abd', settingsWith({}, [rule]))).toBe('$&x $&x $&x abd');
    expect(projected('abc ABC', settingsWith({}, [{ ...rule, matchCase: true }]))).toBe('abc $&x');
  });

  it.each([
    ['(a)(b)', '$2$1', 'ab', 'ba'],
    ['a', "$$-$&-$`-$'", 'xay', 'x$-a-x-yy'],
    ['(a)', '$11', 'a', 'a1'],
    ['(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)', '$11', 'abcdefghijk', 'k'],
    ['(a)', '$2$0', 'a', '$2$0'],
    ['(?<word>a)', '[$<word>|$<none>]', 'a', '[a|$<none>]'],
    ['(a)|(b)', '<$2>', 'a', '<>'],
    ['x*', '-', 'ab', '-a-b-'],
  ])('expands the replacement of /%s/ with %j', (source, replacement, text, expected) => {
    expect(projected(text, settingsWith({}, [regexRule(source, replacement)]))).toBe(expected);
  });

  it('advances an empty match by a whole code point', () => {
    expect(projected('\ud83d\ude00', settingsWith({}, [regexRule('', '-')]))).toBe(
      '-\ud83d\ude00-',
    );
  });

  it('normalizes Unicode by cluster and maps a change back to its cluster', () => {
    const rule: NormalizationRule = {
      kind: 'unicode',
      id: 'u',
      name: 'nfkc',
      enabled: true,
      form: 'NFKC',
    };
    const { projection, side } = projectText('ｱｲ x ﬁ', settingsWith({}, [rule]));
    expect(projection.text).toBe('アイ x fi');
    expect(side.normalizationReplacements).toBe(3);
    expect([projection.mapStart(5), projection.mapEnd(6)]).toEqual([5, 6]);
    expect(projectText('plain', settingsWith({}, [rule])).projection.identity).toBe(true);
  });

  it('unifies line endings, removes blank lines and folds case in order', () => {
    const { projection, side } = projectText(
      'A\r\n \r\n\rB\rİ',
      settingsWith({ ignoreLineEndings: true, ignoreBlankLines: true, ignoreCase: true }),
    );
    expect(projection.text).toBe('a\nb\ni\u0307');
    expect(side).toEqual({
      sourceLength: 10,
      projectedLength: 6,
      lineEndingsUnified: 4,
      blankLinesRemoved: 2,
      whitespaceRunsChanged: 0,
      caseFoldedCodePoints: 3,
      patternSpansMasked: 0,
      normalizationReplacements: 0,
    });
    // The two code units of the folded İ map back to the one of the input.
    expect([projection.mapStart(4), projection.mapEnd(5)]).toEqual([9, 10]);
  });

  it('maps an insertion-only range to an empty input range', () => {
    const { projection } = projectText('ab', settingsWith({}, [regexRule('(?=b)', 'X')]));
    expect(projection.text).toBe('aXb');
    expect([projection.mapStart(1), projection.mapEnd(2)]).toEqual([1, 1]);
  });

  it('reports the projection record of a pair', () => {
    const settings = settingsWith({ whitespace: 'all' }, [regexRule('[0-9]+', 'N')]);
    const { record } = projectPair('a 12 b', 'a 3 4', settings);
    expect(record.policyVersion).toBe('text-projection-v3');
    expect(record.ignore).toEqual({
      whitespace: 'all',
      ignoreCase: false,
      ignoreLineEndings: false,
      ignoreBlankLines: false,
      patterns: [],
    });
    expect(record.normalization).toEqual([
      { id: 're-[0-9]+', kind: 'regexReplace', replacements: { left: 1, right: 2 } },
    ]);
  });

  it('fails on rules that do not compile and skips disabled ones', () => {
    expect(() => projectText('x', settingsWith({}, [regexRule('(', 'y')]))).toThrow(
      'normalization rule re-( cannot be applied: invalid regular expression',
    );
    expect(() => projectText('x', settingsWith({ patterns: [pattern('bad', '[')] }))).toThrow(
      new TextIgnorePatternError('bad'),
    );
    const disabled = { ...regexRule('(', 'y'), enabled: false };
    expect(projected('x', settingsWith({}, [disabled]))).toBe('x');
  });

  it('fails when the input or the projected text is too long', () => {
    const long = 'a'.repeat(8388609);
    expect(() => projectText(long, settingsWith())).toThrow(
      new TextProjectionLimitError('inputCodeUnits', 8388609, 8388608),
    );
    expect(() =>
      projectText('a'.repeat(4194305), settingsWith({}, [regexRule('a', 'aa')])),
    ).toThrow(TextProjectionLimitError);
  });
});

describe('mapping projected ranges back', () => {
  function random(seed: number): () => number {
    let state = seed;
    return () => {
      state = (state * 1103515245 + 12345) & 0x7fffffff;
      return state / 0x80000000;
    };
  }

  const ALPHABET = ['a', 'B', 'x', 'y', ' ', '\t', '\n', '\r\n', '\r', '1', '\ud83d\ude00', 'é'];

  interface Case {
    readonly settings: ComparisonSettings;
    /** The step deletes the stretches (else it rewrites them). */
    readonly deletes: boolean;
    /** Stretches of the input that the single step removes or rewrites. */
    readonly removed: (text: string) => [number, number][];
  }

  const matchesOf = (source: RegExp) => (text: string) =>
    [...text.matchAll(source)]
      .filter((m) => m[0].length > 0)
      .map((m): [number, number] => [m.index, m.index + m[0].length]);

  const cases: Case[] = [
    {
      settings: settingsWith({}, [regexRule('[xy]+', '')]),
      deletes: true,
      removed: matchesOf(/[xy]+/g),
    },
    {
      settings: settingsWith({}, [regexRule('a|B', 'QQ')]),
      deletes: false,
      removed: matchesOf(/a|B/g),
    },
    { settings: settingsWith({ whitespace: 'all' }), deletes: true, removed: matchesOf(/[ \t]+/g) },
    {
      settings: settingsWith({ ignoreBlankLines: true }),
      deletes: true,
      removed: matchesOf(/(?:^|(?<=\r\n|\n|\r(?!\n)))[ \t]*(?:\r\n|\n|\r|$)/g),
    },
    {
      settings: settingsWith({ patterns: [pattern('p', 'x[^a]?'), pattern('q', 'y1')] }),
      deletes: false,
      removed: (text) => {
        const spans = [...matchesOf(/x[^a]?/g)(text), ...matchesOf(/y1/g)(text)].sort(
          (p, q) => p[0] - q[0] || p[1] - q[1],
        );
        const merged: [number, number][] = [];
        for (const span of spans) {
          const last = merged[merged.length - 1];
          if (last && span[0] < last[1]) last[1] = Math.max(last[1], span[1]);
          else merged.push([...span]);
        }
        return merged;
      },
    },
  ];

  it('never starts or ends a range inside removed text and stays inside the input', () => {
    const rnd = random(99);
    for (let trial = 0; trial < 600; trial++) {
      const text = Array.from(
        { length: Math.floor(rnd() * 14) },
        () => ALPHABET[Math.floor(rnd() * ALPHABET.length)],
      ).join('');
      const testCase = cases[trial % cases.length] as Case;
      const { projection } = projectText(text, testCase.settings);
      const removed = testCase.removed(text);
      const length = projection.text.length;
      for (let s = 0; s < length; s++) {
        for (let e = s + 1; e <= length; e++) {
          const start = projection.mapStart(s);
          const end = projection.mapEnd(e);
          expect(start).toBeGreaterThanOrEqual(0);
          expect(end).toBeLessThanOrEqual(text.length);
          const where = `${JSON.stringify(text)} [${s},${e}) -> [${start},${end})`;
          for (const [from, to] of removed) {
            // Rewritten text may open or close a range; deleted text never does.
            const low = testCase.deletes ? from : from + 1;
            expect(start >= low && start < to, where).toBe(false);
            expect(end > from && end <= (testCase.deletes ? to : to - 1), where).toBe(false);
          }
        }
      }
    }
  });
});
