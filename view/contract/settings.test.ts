import { describe, expect, it } from 'vitest';
import { parseComparisonProfile, type ComparisonProfile } from './profile';
import { parseComparisonSettings, type ComparisonSettings } from './settings';
import * as f from './testing/fixtures';
import { issuesOf } from './testing/issues';

function engineMessage(pattern: string, flags: string): string {
  try {
    new RegExp(pattern, flags);
  } catch (error) {
    return (error as Error).message;
  }
  throw new Error('pattern compiles');
}

function with_(change: (settings: ComparisonSettings) => void): ComparisonSettings {
  const settings = f.settings();
  change(settings);
  return settings;
}

const pattern = { id: 'p1', pattern: 'a+', flags: 'gi', scope: 'content', enabled: true } as const;

describe('ComparisonSettings', () => {
  it('accepts valid settings with every kind of normalization rule', () => {
    const settings = with_((s) => {
      s.ignore.patterns = [pattern];
      s.normalizationRules = [
        {
          kind: 'regexReplace',
          id: 'r1',
          name: '数字',
          enabled: true,
          pattern: '\\d+',
          flags: 'gu',
          replacement: '#',
        },
        {
          kind: 'literalReplace',
          id: 'r2',
          name: '句点',
          enabled: true,
          search: '。',
          replacement: '.',
          matchCase: true,
        },
        { kind: 'unicode', id: 'r3', name: 'NFKC', enabled: true, form: 'NFKC' },
        {
          kind: 'date',
          id: 'r4',
          name: '日付',
          enabled: false,
          inputFormats: ['yyyy/MM/dd'],
          outputFormat: 'yyyy-MM-dd',
          locale: null,
        },
      ];
      s.document.ocr = {
        mode: 'auto',
        languages: ['ja', 'en-US', 'zh-Hant-TW'],
        minimumConfidence: 0.8,
      };
    });
    expect(parseComparisonSettings(settings).ok).toBe(true);
  });

  it.each([
    [
      'an ignore pattern that does not compile',
      with_((s) => (s.ignore.patterns = [pattern, { ...pattern, id: 'p2', pattern: 'a(' }])),
      'ignore.patterns[1].pattern',
      `正規表現が不正です: ${engineMessage('a(', 'gi')}`,
    ],
    [
      'a pattern whose flags repeat',
      with_((s) => (s.ignore.patterns = [{ ...pattern, flags: 'gg' }])),
      'ignore.patterns[0].pattern',
      `正規表現が不正です: ${engineMessage('a+', 'gg')}`,
    ],
    [
      'a regexReplace rule valid only without the u flag',
      with_(
        (s) =>
          (s.normalizationRules = [
            {
              kind: 'regexReplace',
              id: 'r',
              name: 'n',
              enabled: true,
              pattern: '\\-',
              flags: 'u',
              replacement: '',
            },
          ]),
      ),
      'normalizationRules[0].pattern',
      `正規表現が不正です: ${engineMessage('\\-', 'u')}`,
    ],
    [
      'a minimum scale above the maximum',
      with_((s) => (s.alignment = { ...s.alignment, minScale: 2, maxScale: 1 })),
      'alignment.minScale',
      '最小拡大率は最大拡大率以下である必要があります',
    ],
    [
      'a repeated document view',
      with_((s) => (s.document.views = ['image', 'image'])),
      'document.views',
      '文書ビューは重複できません',
    ],
    [
      'OCR switched on without a language',
      with_((s) => (s.document.ocr.mode = 'on')),
      'document.ocr.languages',
      'OCRを有効にする場合は1つ以上の言語が必要です',
    ],
    [
      'a repeated OCR language',
      with_((s) => (s.document.ocr.languages = ['ja', 'ja'])),
      'document.ocr.languages',
      'OCR言語は重複できません',
    ],
    [
      'a repeated output format',
      with_((s) => (s.output.formats = ['csv', 'pdf', 'csv'])),
      'output.formats',
      '出力形式は重複できません',
    ],
  ])('reports %s', (_name, settings, path, message) => {
    expect(issuesOf(parseComparisonSettings(settings))).toEqual([{ path, message }]);
  });

  it('reports every broken settings rule together', () => {
    const settings = with_((s) => {
      s.ignore.patterns = [{ ...pattern, pattern: '[' }];
      s.alignment.minScale = 3;
      s.output.formats = ['json', 'json'];
    });
    expect(issuesOf(parseComparisonSettings(settings)).map((issue) => issue.path)).toEqual([
      'ignore.patterns[0].pattern',
      'alignment.minScale',
      'output.formats',
    ]);
  });

  it.each([
    [
      'a flag letter outside gimsuy',
      with_((s) => (s.ignore.patterns = [{ ...pattern, flags: 'gd' }])),
      'ignore.patterns[0].flags',
    ],
    ['a colour with five digits', with_((s) => (s.palette.added = '#12345')), 'palette.added'],
    [
      'an infinite tolerance',
      with_((s) => (s.spreadsheet.numericTolerance = Infinity)),
      'spreadsheet.numericTolerance',
    ],
    [
      'a rotation above 180 degrees',
      with_((s) => (s.alignment.maxRotationDegrees = 181)),
      'alignment.maxRotationDegrees',
    ],
    ['a zero maximum scale', with_((s) => (s.alignment.maxScale = 0)), 'alignment.maxScale'],
    [
      'a malformed language tag',
      with_((s) => (s.document.ocr.languages = ['japanese'])),
      'document.ocr.languages[0]',
    ],
    [
      'five document views',
      with_((s) => (s.document.views = ['image', 'plainText', 'richText', 'fileDetails', 'image'])),
      'document.views',
    ],
    ['no output format', with_((s) => (s.output.formats = [])), 'output.formats'],
    [
      'an unknown rule kind',
      with_((s) => (s.normalizationRules = [{ kind: 'trim' } as never])),
      'normalizationRules[0].kind',
    ],
    ['a sensitivity above 1', with_((s) => (s.sensitivity = 1.5)), 'sensitivity'],
  ])('rejects %s structurally', (_name, settings, path) => {
    expect(issuesOf(parseComparisonSettings(settings)).map((issue) => issue.path)).toEqual([path]);
  });
});

describe('ComparisonProfile', () => {
  it('accepts a valid profile', () => {
    expect(parseComparisonProfile(f.profile()).ok).toBe(true);
  });

  it('reports repeated targets, an early update and its settings rules together', () => {
    const profile: ComparisonProfile = {
      ...f.profile(),
      appliesTo: ['text', 'folder', 'text'],
      createdAt: f.T1,
      settings: with_((s) => (s.document.views = ['image', 'image'])),
    };
    expect(issuesOf(parseComparisonProfile(profile))).toEqual([
      { path: 'appliesTo', message: '適用対象は重複できません' },
      { path: 'updatedAt', message: '更新日時は作成日時以降である必要があります' },
      { path: 'settings.document.views', message: '文書ビューは重複できません' },
    ]);
  });

  it('needs at least one target', () => {
    expect(issuesOf(parseComparisonProfile({ ...f.profile(), appliesTo: [] }))).toEqual([
      { path: 'appliesTo', message: '1件以上で指定します' },
    ]);
  });
});
