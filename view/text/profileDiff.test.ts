import { graphemeSegments } from 'unicode-segmenter/grapheme';
import { describe, expect, it } from 'vitest';
import type { ComparisonProfile, NormalizationRule } from '../contract';
import { diffTextWithProfile } from './profileDiff';
import { TextProfileRejectedError } from './profileAcceptance';
import { InvalidTextPrecisionStrategyResultError } from './precision/precisionErrors';
import { builtInProfile, BUILT_IN_WORD_ID, builtInProfiles } from './profiles/builtInProfiles';
import { runTextPrecision } from './precision/textPrecisionEngine';

const fixed = { now: () => new Date('2026-09-01T00:00:00.000Z'), randomUuid: () => 'run-1' };

function profile(
  precision: 'smart' | 'word' | 'character',
  change: (p: ComparisonProfile) => ComparisonProfile = (p) => p,
): ComparisonProfile {
  const base = builtInProfiles().find((p) => p.settings.precision === precision);
  if (base === undefined) throw new Error(precision);
  return change({ ...base, id: 'profile-test', origin: 'user', readOnly: false });
}

const withRule = (rule: NormalizationRule) => (p: ComparisonProfile) => ({
  ...p,
  settings: { ...p.settings, normalizationRules: [rule] },
});

describe('diffTextWithProfile', () => {
  it('marks changed lines with inline ranges and reports the evidence', () => {
    const result = diffTextWithProfile(
      'same\n今日は晴れ\nend',
      'same\n今日は雨\nend',
      builtInProfile(BUILT_IN_WORD_ID),
      fixed,
    );
    expect(result.lines.map((row) => [row.type, row.inlineRanges])).toEqual([
      ['equal', { left: [], right: [] }],
      ['modified', { left: [[3, 5]], right: [[3, 4]] }],
      ['equal', { left: [], right: [] }],
    ]);
    expect(result.lines[2]).toMatchObject({ leftNoNewlineAtEof: true, rightNoNewlineAtEof: true });
    expect(result.stats).toEqual({ added: 0, removed: 0, modified: 1, unchanged: 2, total: 3 });
    expect(result.profileEvidence).toMatchObject({
      profileId: BUILT_IN_WORD_ID,
      revision: 1,
      changeCount: 1,
    });
    expect(result.profileEvidence?.resultHash).toMatch(/^[0-9a-f]{64}$/);
    expect(result.profileEvidence?.settingsHash).toMatch(/^[0-9a-f]{64}$/);
    // Same inputs, same conditions, same engine: the same result hash.
    const again = diffTextWithProfile(
      'same\n今日は晴れ\nend',
      'same\n今日は雨\nend',
      builtInProfile(BUILT_IN_WORD_ID),
      { now: () => new Date('2027-01-01T00:00:00.000Z'), randomUuid: () => 'run-2' },
    );
    expect(again.profileEvidence?.resultHash).toBe(result.profileEvidence?.resultHash);
  });

  it('keeps lines that differ only in ignored text side by side as equal rows', () => {
    const ignoring = profile('word', (p) => ({
      ...p,
      settings: {
        ...p.settings,
        ignore: {
          ...p.settings.ignore,
          whitespace: 'all',
          patterns: [{ id: 'n', pattern: '[0-9]+', flags: '', scope: 'content', enabled: true }],
        },
      },
    }));
    const result = diffTextWithProfile('id 1\na b\nx\n', 'id 22\nab\ny\n', ignoring, fixed);
    expect(result.lines.map((row) => row.type)).toEqual(['equal', 'equal', 'modified']);
    expect(result.profileEvidence?.changeCount).toBe(1);
  });

  it('merges changes that map into one rewritten stretch', () => {
    const rule: NormalizationRule = {
      kind: 'regexReplace',
      id: 'r',
      name: 'rule',
      enabled: true,
      pattern: 'aaaa',
      flags: '',
      replacement: 'PQRS',
    };
    const result = diffTextWithProfile('aaaa', 'PxRy', profile('character', withRule(rule)), fixed);
    expect(result.lines[0]?.inlineRanges).toEqual({
      left: [[0, 4]],
      right: [
        [1, 2],
        [3, 4],
      ],
    });
    expect(result.profileEvidence?.changeCount).toBe(1);
  });

  it('fails the run when a change maps to an empty range of the input', () => {
    const rule: NormalizationRule = {
      kind: 'regexReplace',
      id: 'insert',
      name: 'insert',
      enabled: true,
      pattern: '(?=b)',
      flags: '',
      replacement: 'X',
    };
    expect(() =>
      diffTextWithProfile('ab', 'aXb', profile('character', withRule(rule)), fixed),
    ).toThrow(
      new InvalidTextPrecisionStrategyResultError('character', [
        'a change maps to an empty input range',
      ]),
    );
  });

  it.each([
    [
      (p: ComparisonProfile) => ({ ...p, appliesTo: ['image' as const] }),
      'テキスト比較用のプロファイルを選択してください。',
    ],
    [
      (p: ComparisonProfile) => ({ ...p, settings: { ...p.settings, precision: 'line' as const } }),
      'このプロファイルの比較粒度を Smart・単語・文字のいずれかに変更してください。',
    ],
    [
      (p: ComparisonProfile) => ({ ...p, settings: { ...p.settings, detectMoves: true } }),
      'このテキスト比較で未対応の設定が含まれています: detectMoves',
    ],
    [
      (p: ComparisonProfile) => ({
        ...p,
        settings: {
          ...p.settings,
          ignore: {
            ...p.settings.ignore,
            patterns: [{ id: 'x', pattern: 'x', flags: '', scope: 'path' as const, enabled: true }],
          },
        },
      }),
      'テキスト比較では内容を対象とする無視ルールを指定してください。',
    ],
  ])('rejects a profile the text engine cannot run (%#)', (change, message) => {
    expect(() => diffTextWithProfile('a', 'b', profile('smart', change), fixed)).toThrow(
      new TextProfileRejectedError(message),
    );
  });

  it('rejects a blank name and repeated rule ids before running', () => {
    expect(() =>
      diffTextWithProfile(
        'a',
        'b',
        profile('smart', (p) => ({ ...p, name: '  ' })),
        fixed,
      ),
    ).toThrow('プロファイル名を 1〜512 文字で入力してください。');
    const rule: NormalizationRule = {
      kind: 'unicode',
      id: 'same',
      name: 'u',
      enabled: true,
      form: 'NFC',
    };
    const twice = (p: ComparisonProfile) => ({
      ...p,
      settings: { ...p.settings, normalizationRules: [rule, rule] },
    });
    expect(() => diffTextWithProfile('a', 'b', profile('smart', twice), fixed)).toThrow(
      '正規化ルールの入力・置換内容を確認してください。',
    );
  });

  it.each(['smart', 'word', 'character'] as const)(
    'widens a range that would start inside a character to the whole character (%s)',
    (precision) => {
      const ignoring = profile(precision, (p) => ({
        ...p,
        settings: { ...p.settings, ignore: { ...p.settings.ignore, whitespace: 'all' } },
      }));
      // The ideographic space is ignored, the voiced mark on it is not.
      const result = diffTextWithProfile('\u3000\u3099', '', ignoring, fixed);
      expect(result.lines.map((row) => [row.type, row.inlineRanges])).toEqual([
        ['removed', { left: [[0, 2]], right: [] }],
      ]);
    },
  );

  it('keeps every change bound on a character bound of the input', () => {
    let state = 29;
    const rnd = () => (state = (state * 1103515245 + 12345) & 0x7fffffff) / 0x80000000;
    const pool = ['a', ' ', '\u3000', '\u0301', '\u3099', 'が', '\r', '\n', 'A', '\u{1F1EF}'];
    const text = () =>
      Array.from(
        { length: Math.floor(rnd() * 9) },
        () => pool[Math.floor(rnd() * pool.length)],
      ).join('');
    const bounds = (value: string) => {
      const set = new Set([0]);
      for (const { index, segment } of graphemeSegments(value)) set.add(index + segment.length);
      return set;
    };
    for (let t = 0; t < 600; t++) {
      const precision = (['smart', 'word', 'character'] as const)[t % 3]!;
      const base = profile(precision).settings;
      const settings = {
        ...base,
        ignore: {
          ...base.ignore,
          whitespace: rnd() < 0.5 ? ('all' as const) : ('changes' as const),
          ignoreCase: rnd() < 0.5,
          ignoreLineEndings: rnd() < 0.5,
        },
      };
      const [leftText, rightText] = [text(), text()];
      const { result } = runTextPrecision({
        schemaVersion: 1,
        leftText,
        rightText,
        settings,
        context: {
          sessionId: 'profile-run-bounds',
          leftArtifactId: 'left',
          rightArtifactId: 'right',
          detectedAt: '2026-09-01T00:00:00.000Z',
        },
      });
      for (const [side, value] of [
        ['left', leftText],
        ['right', rightText],
      ] as const) {
        const allowed = bounds(value);
        for (const change of result.changes) {
          for (const location of change.locations[side]) {
            if (location.kind !== 'textRange') continue;
            expect(
              allowed.has(location.startOffset) && allowed.has(location.endOffset),
              JSON.stringify([leftText, rightText, side, location.startOffset, location.endOffset]),
            ).toBe(true);
          }
        }
      }
    }
  });
});

describe('mapped changes and the rows they give', () => {
  const dateRule: NormalizationRule = {
    kind: 'date',
    id: 'd',
    name: 'date',
    enabled: true,
    inputFormats: ['YYYY/MM/DD'],
    outputFormat: 'DD.MM.YYYY',
    locale: null,
  };

  // The projected dates differ in several places; each maps back to the whole
  // input date, so the mapped changes overlap and must become one.
  it.each(['smart', 'word', 'character'] as const)(
    'merges the changes inside one rewritten date into one at %s precision',
    (precision) => {
      const result = diffTextWithProfile(
        '2024/02/29',
        '2023/01/02',
        profile(precision, withRule(dateRule)),
        fixed,
      );
      expect(result.profileEvidence?.changeCount).toBe(1);
      expect(result.lines.map((row) => [row.type, row.inlineRanges])).toEqual([
        ['modified', { left: [[0, 10]], right: [[0, 10]] }],
      ]);
    },
  );

  it.each<['smart' | 'word' | 'character', string, string, string[]]>([
    ['word', 'P\nQ\nR', 'Q\nR\n', ['removed', 'equal', 'equal']],
    ['character', 'P\nQ\nR', 'Q\nR\n', ['removed', 'equal', 'equal']],
    ['word', 'あ\n\nい\n', 'あ\nい\n\n', ['equal', 'removed', 'equal', 'added']],
    ['character', 'あ\n\nい\n', 'あ\nい\n\n', ['equal', 'removed', 'equal', 'added']],
    ['smart', 'あ\n\nい\n', 'あ\nい\n\n', ['equal', 'removed', 'equal', 'added']],
  ])(
    'at %s precision, %j against %j gives rows of the change list only',
    (precision, l, r, types) => {
      const result = diffTextWithProfile(l, r, profile(precision), fixed);
      expect(result.lines.map((row) => row.type)).toEqual(types);
    },
  );
});
