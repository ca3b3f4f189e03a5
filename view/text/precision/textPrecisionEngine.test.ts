import { describe, expect, it } from 'vitest';
import type { ComparisonSettings } from '../../contract';
import { textSettings } from '../profiles/builtInProfiles';
import { copyPlainData } from './plainData';
import {
  InvalidTextPrecisionStrategyResultError,
  PlainDataCopyError,
  TextPrecisionStrategyUnavailableError,
} from './precisionErrors';
import type { TextPrecisionRequest } from './precisionResult';
import { createTextPrecisionStrategyRegistry } from './registry';
import { changeIdPrefix, runTextPrecision } from './textPrecisionEngine';
import { wordStrategy } from './wordStrategy';

function request(
  leftText: string,
  rightText: string,
  settings: ComparisonSettings = textSettings('word'),
): TextPrecisionRequest {
  return {
    schemaVersion: 1,
    leftText,
    rightText,
    settings,
    context: {
      sessionId: 'profile-run-test',
      leftArtifactId: 'left',
      rightArtifactId: 'right',
      detectedAt: '2026-09-01T00:00:00.000Z',
    },
  };
}

describe('runTextPrecision', () => {
  it('turns the changes into validated Change records with stable ids', () => {
    const { result } = runTextPrecision(request('a b c', 'a x c d'));
    const prefix = changeIdPrefix('profile-run-test');
    expect(prefix).toMatch(/^[0-9a-f]{64}$/);
    expect(result.changes.map((change) => [change.id, change.kind, change.artifactIds])).toEqual([
      [`text-change:${prefix}:1`, 'modified', ['left', 'right']],
      [`text-change:${prefix}:2`, 'added', ['right']],
    ]);
    expect(result.changes[0]?.locations.left).toEqual([
      {
        kind: 'textRange',
        schemaVersion: 1,
        artifactId: 'left',
        blockId: null,
        startOffset: 2,
        endOffset: 3,
      },
    ]);
    expect(result).toMatchObject({
      schemaVersion: 1,
      strategy: 'word',
      requestFingerprint: expect.stringMatching(/^[0-9a-f]{64}$/),
    });
  });

  it('fails for a precision without a strategy and for a registry made elsewhere', () => {
    const wordOnly = createTextPrecisionStrategyRegistry([wordStrategy]);
    expect(() => runTextPrecision(request('a', 'b', textSettings('smart')), wordOnly)).toThrow(
      new TextPrecisionStrategyUnavailableError('smart'),
    );
    const forged = { get: () => wordStrategy };
    expect(() => runTextPrecision(request('a', 'b'), forged)).toThrow(TypeError);
  });

  it('refuses a strategy result that breaks the rules', () => {
    const broken = createTextPrecisionStrategyRegistry([
      {
        ...wordStrategy,
        compare: () => [
          {
            kind: 'added',
            locations: { left: [], right: [{ kind: 'textRange', startOffset: 0, endOffset: 9 }] },
            summary: 'x',
            beforeSummary: null,
            afterSummary: 'x',
            confidence: 1,
            details: {},
            extensions: {},
          },
        ],
      },
    ]);
    expect(() => runTextPrecision(request('a', 'b'), broken)).toThrow(
      InvalidTextPrecisionStrategyResultError,
    );
    expect(() => runTextPrecision(request('a', 'b'), broken)).toThrow(
      'text precision strategy returned an invalid result: word',
    );
  });

  it('maps every change inside the inputs, whatever the profile rules', () => {
    let state = 41;
    const rnd = () => (state = (state * 1103515245 + 12345) & 0x7fffffff) / 0x80000000;
    const pieces = ['ab', 'AB', ' ', '\t', '\n', '\r\n', '12', '雨', 'x', '\n\n'];
    const text = () =>
      Array.from(
        { length: Math.floor(rnd() * 10) },
        () => pieces[Math.floor(rnd() * pieces.length)],
      ).join('');
    for (let trial = 0; trial < 300; trial++) {
      const base = textSettings((['smart', 'word', 'character'] as const)[trial % 3] ?? 'word');
      const settings: ComparisonSettings = {
        ...base,
        ignore: {
          whitespace: (['none', 'changes', 'all'] as const)[Math.floor(rnd() * 3)] ?? 'none',
          ignoreCase: rnd() < 0.5,
          ignoreLineEndings: rnd() < 0.5,
          ignoreBlankLines: rnd() < 0.5,
          patterns:
            rnd() < 0.5
              ? [{ id: 'digits', pattern: '[0-9]+', flags: '', scope: 'content', enabled: true }]
              : [],
        },
        normalizationRules:
          rnd() < 0.5
            ? [
                {
                  kind: 'regexReplace',
                  id: 'x',
                  name: 'drop x',
                  enabled: true,
                  pattern: 'x',
                  flags: 'i',
                  replacement: '',
                },
              ]
            : [],
      };
      const left = text();
      const right = text();
      const { result } = runTextPrecision(request(left, right, settings));
      for (const change of result.changes) {
        for (const [side, input] of [
          ['left', left],
          ['right', right],
        ] as const) {
          for (const location of change.locations[side]) {
            if (location.kind !== 'textRange') throw new Error('not a text range');
            expect(location.startOffset).toBeGreaterThanOrEqual(0);
            expect(location.endOffset).toBeLessThanOrEqual(input.length);
            expect(location.endOffset).toBeGreaterThan(location.startOffset);
          }
        }
      }
    }
  });
});

describe('copyPlainData', () => {
  it('copies plain records and refuses anything else', () => {
    const shared = { a: 1 };
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(copyPlainData({ a: [1, 'x', null, true] }, 'request')).toEqual({
      a: [1, 'x', null, true],
    });
    for (const value of [
      { x: shared, y: shared },
      cyclic,
      { [Symbol('s')]: 1 },
      {
        get a() {
          return 1;
        },
      },
      new Date(0),
      { f: () => 1 },
    ]) {
      expect(() => copyPlainData(value, 'request')).toThrow(PlainDataCopyError);
    }
  });

  it('names the limit it hits', () => {
    const limits = { nodes: 3, depth: 2, textCodeUnits: 4 };
    expect(() => copyPlainData([1, 2, 3], 'request', limits)).toThrow(
      'request exceeds the plain-data node limit',
    );
    expect(() => copyPlainData([[[1]]], 'request', { ...limits, nodes: 10 })).toThrow(
      'request exceeds the plain-data depth limit',
    );
    expect(() => copyPlainData(['abcde'], 'request', limits)).toThrow(
      'request exceeds the plain-data text limit',
    );
  });
});

describe('createTextPrecisionStrategyRegistry', () => {
  it('refuses a strategy without a compare function or registered twice', () => {
    expect(() =>
      createTextPrecisionStrategyRegistry([{ ...wordStrategy, compare: undefined as never }]),
    ).toThrow(TypeError);
    expect(() => createTextPrecisionStrategyRegistry([wordStrategy, wordStrategy])).toThrow(
      'text precision strategy word is registered twice',
    );
  });
});
