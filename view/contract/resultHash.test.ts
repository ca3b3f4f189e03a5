import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import {
  buildDeterministicManifest,
  computeResultHash,
  computeSettingsHash,
  logicalResultOfChanges,
  reduceLogicalResult,
  textManifestInputs,
  textPrecisionEngine,
} from './resultHash';
import { ContractValidationError } from './issues';
import * as f from './testing/fixtures';

// An independent canonical form: JSON.stringify with keys sorted by UTF-16 code units.
function sortedJson(value: unknown): string {
  return JSON.stringify(value, (_key, item: unknown) =>
    item !== null && typeof item === 'object' && !Array.isArray(item)
      ? Object.fromEntries(Object.entries(item).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : item,
  );
}

const sha256 = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex');

describe('result hash', () => {
  const engine = textPrecisionEngine('smart-3', 'projection-2');

  it('describes text inputs by side name, UTF-8 size and hash, base first', () => {
    expect(textManifestInputs({ right: 'é', left: 'ab', base: '' })).toEqual([
      {
        side: 'base',
        name: 'base',
        mediaType: 'text/plain',
        sizeBytes: 0,
        modifiedAt: null,
        contentHash: { algorithm: 'sha256', value: sha256('') },
      },
      {
        side: 'left',
        name: 'left',
        mediaType: 'text/plain',
        sizeBytes: 2,
        modifiedAt: null,
        contentHash: { algorithm: 'sha256', value: sha256('ab') },
      },
      {
        side: 'right',
        name: 'right',
        mediaType: 'text/plain',
        sizeBytes: 2,
        modifiedAt: null,
        contentHash: { algorithm: 'sha256', value: sha256('é') },
      },
    ]);
  });

  it('reduces a change to its logical content', () => {
    const change = f.change();
    expect(logicalResultOfChanges([change])).toEqual({
      schemaVersion: 1,
      changes: [
        {
          schemaVersion: 1,
          kind: 'modified',
          locations: {
            base: [],
            left: [
              {
                kind: 'line',
                schemaVersion: 1,
                startLine: 3,
                endLine: 3,
                startColumn: 1,
                endColumn: 4,
              },
            ],
            right: [{ kind: 'textRange', schemaVersion: 1, startOffset: 10, endOffset: 14 }],
            result: [],
          },
          summary: '3行目を変更',
          beforeSummary: 'abc',
          afterSummary: 'abd',
          confidence: 0.9,
          uninspectedIssue: null,
          details: {},
          extensions: {},
        },
      ],
    });
  });

  it('reduces change-like objects inside any other logical result', () => {
    const nested = { rows: [{ note: 'x', change: { ...f.change(), id: 'other' } }] };
    const reduced = reduceLogicalResult(JSON.parse(JSON.stringify(nested))) as {
      rows: { change: Record<string, unknown> }[];
    };
    expect(Object.keys(reduced.rows[0]!.change).sort()).toEqual([
      'afterSummary',
      'beforeSummary',
      'confidence',
      'details',
      'extensions',
      'kind',
      'locations',
      'schemaVersion',
      'summary',
      'uninspectedIssue',
    ]);
  });

  it('hashes the canonical deterministic manifest, independent of review, ids and times', () => {
    const texts = { left: 'a\nb\n', right: 'a\nc\n' };
    const settings = f.settings();
    const hash = computeResultHash({ texts, settings, engine, changes: [f.change()] });
    const expected = sha256(
      sortedJson({
        schemaVersion: 1,
        inputs: [
          { side: 'left', contentHash: { algorithm: 'sha256', value: sha256(texts.left) } },
          { side: 'right', contentHash: { algorithm: 'sha256', value: sha256(texts.right) } },
        ],
        settings,
        engine: {
          name: 'kelvorin-text-precision',
          version: '1',
          components: { matcher: 'smart-3', projection: 'projection-2' },
        },
        logicalResult: logicalResultOfChanges([f.change()]),
      }),
    );
    expect(hash).toEqual({ algorithm: 'sha256', value: expected });

    const reviewed = {
      ...f.change(),
      id: 'change-9',
      detectedAt: f.T5,
      review: { ...f.change().review, state: 'accepted' as const, reviewedAt: f.T5 },
    };
    expect(computeResultHash({ texts, settings, engine, changes: [reviewed] })).toEqual(hash);
    expect(
      computeResultHash({
        texts: { ...texts, right: 'a\nd\n' },
        settings,
        engine,
        changes: [f.change()],
      }),
    ).not.toEqual(hash);
  });

  it('rejects a manifest that breaks its rules', () => {
    expect(() =>
      buildDeterministicManifest({
        inputs: [{ side: 'left', contentHash: { algorithm: 'sha256', value: f.HEX64 } }],
        settings: f.settings(),
        engine,
        logicalResult: null,
      }),
    ).toThrow(ContractValidationError);
  });

  it('hashes settings alone as their canonical JSON', () => {
    const settings = f.settings();
    expect(computeSettingsHash(settings).value).toBe(sha256(sortedJson(settings)));
  });
});
