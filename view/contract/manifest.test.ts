import { describe, expect, it } from 'vitest';
import { parseDiffStats } from './diffStats';
import { parseDeterministicManifest, parseResultManifest, type ResultManifest } from './manifest';
import { parseRuntimeJobStatus } from './runtimeStatus';
import * as f from './testing/fixtures';
import { issuesOf } from './testing/issues';

const uninspectedItem = {
  artifactId: null,
  location: null,
  issue: {
    code: 'X',
    category: 'unsupported',
    message: '未対応形式です',
    retryable: false,
    details: {},
  },
} as const;

function manifest(change: (m: ResultManifest) => void): ResultManifest {
  const m = f.resultManifest();
  change(m);
  return m;
}

describe('ResultManifest', () => {
  it('accepts a valid manifest', () => {
    expect(parseResultManifest(f.resultManifest()).ok).toBe(true);
  });

  it.each([
    [
      'a repeated side',
      manifest((m) => (m.inputs = [m.inputs[0]!, m.inputs[0]!])),
      'inputs',
      '入力sideは重複できません',
    ],
    [
      'a completion before the start',
      manifest((m) => (m.execution.completedAt = f.T0)),
      'execution.completedAt',
      '比較完了日時は開始日時以降である必要があります',
    ],
    [
      'a tally that does not add up',
      manifest((m) => (m.changes.total = 2)),
      'changes.total',
      '変更総数と種別ごとの合計が一致しません',
    ],
    [
      'uninspected changes without items',
      manifest(
        (m) =>
          (m.changes = { total: 1, byKind: { ...m.changes.byKind, modified: 0, uninspected: 1 } }),
      ),
      'uninspectedItems',
      '未検査変更がある場合は未検査項目を記録する必要があります',
    ],
    [
      'items without uninspected changes',
      manifest((m) => (m.uninspectedItems = [uninspectedItem])),
      'uninspectedItems',
      '未検査項目と変更集計が一致しません',
    ],
    [
      'generation before completion',
      manifest((m) => (m.generatedAt = f.T1)),
      'generatedAt',
      'マニフェスト生成日時は比較完了日時以降である必要があります',
    ],
    [
      'a bad output hash',
      manifest((m) => (m.output.contentHash.value = 'x')),
      'output.contentHash.value',
      'ハッシュ値は小文字16進数で指定します',
    ],
  ])('reports %s', (_name, value, path, message) => {
    expect(issuesOf(parseResultManifest(value))).toContainEqual({ path, message });
  });

  it('reports a missing left side and every other broken rule together', () => {
    const value = manifest((m) => {
      m.inputs = [m.inputs[1]!, { ...m.inputs[1]!, side: 'base' }];
      m.changes.total = 5;
      m.generatedAt = f.T0;
    });
    expect(issuesOf(parseResultManifest(value))).toEqual([
      { path: 'inputs', message: 'left入力が必要です' },
      { path: 'changes.total', message: '変更総数と種別ごとの合計が一致しません' },
      {
        path: 'generatedAt',
        message: 'マニフェスト生成日時は比較完了日時以降である必要があります',
      },
    ]);
  });

  it('checks engine components as strings keyed by strings of 1 to 256 code units', () => {
    const value = manifest((m) => (m.engine.components = { matcher: '', ['k'.repeat(257)]: 'v' }));
    expect(issuesOf(parseResultManifest(value)).map((issue) => issue.path)).toEqual([
      'engine.components.matcher',
      `engine.components.${'k'.repeat(257)}`,
    ]);
  });
});

describe('DeterministicManifest', () => {
  it('accepts a valid manifest', () => {
    expect(parseDeterministicManifest(f.deterministicManifest()).ok).toBe(true);
  });

  it('reports repeated sides, a missing right side and a hash that is not 64 lower-case digits', () => {
    const value = f.deterministicManifest();
    value.inputs = [
      { side: 'left', contentHash: { algorithm: 'sha256', value: 'A'.repeat(64) } },
      { side: 'left', contentHash: { algorithm: 'sha256', value: f.HEX64 } },
    ];
    expect(issuesOf(parseDeterministicManifest(value))).toEqual([
      { path: 'inputs', message: 'deterministic manifestの入力sideは重複できません' },
      { path: 'inputs', message: 'right入力が必要です' },
      {
        path: 'inputs[0].contentHash.value',
        message: 'SHA-256ハッシュは64桁の小文字16進数で指定します',
      },
    ]);
  });

  it('accepts only sha256 input hashes and JSON logical results', () => {
    const value = f.deterministicManifest();
    const other = {
      ...value,
      inputs: [
        { side: 'left', contentHash: { algorithm: 'sha512', value: f.HEX64 } },
        value.inputs[1],
      ],
    };
    expect(issuesOf(parseDeterministicManifest(other)).map((issue) => issue.path)).toEqual([
      'inputs[0].contentHash.algorithm',
    ]);
    expect(
      issuesOf(parseDeterministicManifest({ ...value, logicalResult: { n: NaN } })).map(
        (i) => i.path,
      ),
    ).toEqual(['logicalResult.n']);
  });
});

describe('DiffStats', () => {
  it('needs a total equal to the sum of its parts', () => {
    expect(parseDiffStats({ added: 1, removed: 2, modified: 3, unchanged: 4, total: 10 }).ok).toBe(
      true,
    );
    expect(
      issuesOf(parseDiffStats({ added: 1, removed: 2, modified: 3, unchanged: 4, total: 9 })),
    ).toEqual([{ path: 'total', message: '差分統計のtotalが内訳と一致しません' }]);
  });
});

describe('RuntimeJobStatus', () => {
  const status = {
    jobId: 'job-1',
    phase: 'running',
    progress: 40,
    stage: 'comparing',
    sessionId: null,
    error: null,
  } as const;

  it.each([
    [
      'a completed status below 100 %',
      { ...status, phase: 'completed', progress: 99, sessionId: 's' },
      'progress',
      '完了したruntime jobの進捗は100%である必要があります',
    ],
    [
      'a completed status without a session',
      { ...status, phase: 'completed', progress: 100 },
      'sessionId',
      '完了したruntime jobには結果session IDが必要です',
    ],
    [
      'a session on a running status',
      { ...status, sessionId: 's' },
      'sessionId',
      '結果session IDは完了したruntime jobにだけ設定できます',
    ],
    [
      'a failed status without an error',
      { ...status, phase: 'failed' },
      'error',
      '失敗したruntime jobにはエラーが必要です',
    ],
    [
      'an error on a running status',
      { ...status, error: 'x' },
      'error',
      'エラーは失敗したruntime jobにだけ設定できます',
    ],
  ])('reports %s', (_name, value, path, message) => {
    expect(issuesOf(parseRuntimeJobStatus(value))).toEqual([{ path, message }]);
  });

  it('accepts a completed status with its session', () => {
    expect(
      parseRuntimeJobStatus({ ...status, phase: 'completed', progress: 100, sessionId: 's' }).ok,
    ).toBe(true);
  });
});
