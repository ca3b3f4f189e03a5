import { describe, expect, it } from 'vitest';
import { parseProfileRef } from './profile';
import {
  parseComparisonInput,
  parseComparisonSession,
  parseRuntimeComparisonStart,
  type ComparisonSession,
} from './session';
import * as f from './testing/fixtures';
import { issuesOf } from './testing/issues';

const rules: [string, () => ComparisonSession, string, string][] = [
  [
    'a repeated side',
    () => ({ ...f.session(), inputs: [f.input('left'), f.input('right'), f.input('right')] }),
    'inputs',
    '比較入力のsideは重複できません',
  ],
  [
    'a missing right input',
    () => ({ ...f.session(), inputs: [f.input('left'), f.input('base')], operation: 'threeWay' }),
    'inputs',
    'right入力が必要です',
  ],
  [
    'a three-way comparison without base',
    () => ({ ...f.session(), operation: 'threeWay' }),
    'inputs',
    '3-way比較にはbase入力が必要です',
  ],
  [
    'a two-way comparison with base',
    () => ({ ...f.session(), inputs: [f.input('base'), f.input('left'), f.input('right')] }),
    'inputs',
    '2-way比較にbase入力は設定できません',
  ],
  [
    'an update before the creation',
    () => ({ ...f.session(), createdAt: f.T1 }),
    'updatedAt',
    '更新日時は作成日時以降である必要があります',
  ],
  [
    'a repeated artifact id',
    () => ({ ...f.session(), artifactIds: ['a', 'b', 'a'] }),
    'artifactIds',
    'artifactIdsは重複できません',
  ],
  [
    'a repeated change id',
    () => ({ ...f.session(), changeIds: ['c', 'c'] }),
    'changeIds',
    'changeIdsは重複できません',
  ],
  [
    'a rule of its job',
    () => ({ ...f.session(), job: { ...f.queuedJob(), startedAt: f.T0 } }),
    'job.startedAt',
    '待機中のジョブに開始日時は設定できません',
  ],
  [
    'a 64-digit sha512 result hash',
    () => ({ ...f.session(), resultHash: { algorithm: 'sha512', value: f.HEX64 } }),
    'resultHash.value',
    'sha512 のハッシュ長が正しくありません',
  ],
];

describe('ComparisonSession', () => {
  it('accepts a valid session', () => {
    expect(parseComparisonSession(f.session())).toEqual({ ok: true, value: f.session() });
  });

  it.each(rules)('reports %s', (_name, build, path, message) => {
    expect(issuesOf(parseComparisonSession(build()))).toContainEqual({ path, message });
  });

  it('reports a three-way session with only left and right', () => {
    expect(issuesOf(parseComparisonSession({ ...f.session(), operation: 'threeWay' }))).toEqual([
      { path: 'inputs', message: '3-way比較にはbase入力が必要です' },
    ]);
  });

  it('reports each missing side once, left first, with the other broken rules', () => {
    const session: ComparisonSession = {
      ...f.session(),
      inputs: [f.input('base'), f.input('base')],
      job: { ...f.queuedJob(), jobId: 'job-1' },
      changeIds: ['c', 'c'],
    };
    expect(issuesOf(parseComparisonSession(session))).toEqual([
      { path: 'inputs', message: '比較入力のsideは重複できません' },
      { path: 'inputs', message: 'left入力が必要です' },
      { path: 'inputs', message: 'right入力が必要です' },
      { path: 'inputs', message: '2-way比較にbase入力は設定できません' },
      { path: 'changeIds', message: 'changeIdsは重複できません' },
    ]);
  });

  it('reports an empty job id on job.jobId', () => {
    const session = { ...f.session(), job: { ...f.queuedJob(), jobId: '' } };
    expect(issuesOf(parseComparisonSession(session))).toEqual([
      { path: 'job.jobId', message: 'ジョブIDが必要です' },
    ]);
  });

  it('rejects one input and four inputs structurally', () => {
    expect(issuesOf(parseComparisonSession({ ...f.session(), inputs: [f.input('left')] }))).toEqual(
      [{ path: 'inputs', message: '2件以上で指定します' }],
    );
    const four = [f.input('base'), f.input('left'), f.input('right'), f.input('left')];
    expect(issuesOf(parseComparisonSession({ ...f.session(), inputs: four }))).toEqual([
      { path: 'inputs', message: '3件以下で指定します' },
    ]);
  });
});

describe('ComparisonInput and ContentHash', () => {
  it.each([
    ['sha256', 'A'.repeat(64), ['ハッシュ値は小文字16進数で指定します']],
    ['sha512', 'a'.repeat(64), ['sha512 のハッシュ長が正しくありません']],
    [
      'blake3',
      'g'.repeat(63),
      ['ハッシュ値は小文字16進数で指定します', 'blake3 のハッシュ長が正しくありません'],
    ],
  ] as const)('checks a %s value of %j', (algorithm, value, messages) => {
    const input = { ...f.input('left'), contentHash: { algorithm, value } };
    expect(issuesOf(parseComparisonInput(input))).toEqual(
      messages.map((message) => ({ path: 'contentHash.value', message })),
    );
  });

  it('accepts a 128-digit sha512 and a null hash', () => {
    const sha512 = { algorithm: 'sha512', value: 'f'.repeat(128) } as const;
    expect(parseComparisonInput({ ...f.input('left'), contentHash: sha512 }).ok).toBe(true);
    expect(parseComparisonInput({ ...f.input('left'), contentHash: null }).ok).toBe(true);
  });

  it('rejects an unknown source kind and a negative size structurally', () => {
    const input = { ...f.input('left'), sourceKind: 'url', sizeBytes: -1 };
    expect(issuesOf(parseComparisonInput(input)).map((issue) => issue.path)).toEqual([
      'sourceKind',
      'sizeBytes',
    ]);
  });

  it('checks the settings hash of a profile reference', () => {
    const ref = { ...f.profileRef(), settingsHash: { algorithm: 'sha256', value: 'abc' } };
    expect(issuesOf(parseProfileRef(ref))).toEqual([
      { path: 'settingsHash.value', message: 'sha256 のハッシュ長が正しくありません' },
    ]);
  });
});

describe('RuntimeComparisonStart', () => {
  it('accepts a valid start and applies the input side rules', () => {
    expect(parseRuntimeComparisonStart(f.runtimeStart()).ok).toBe(true);
    const start = { ...f.runtimeStart(), inputs: [f.input('left'), f.input('left')] };
    expect(issuesOf(parseRuntimeComparisonStart(start))).toEqual([
      { path: 'inputs', message: '比較入力のsideは重複できません' },
      { path: 'inputs', message: 'right入力が必要です' },
    ]);
  });

  it('rejects an unknown key in the started job', () => {
    const start = { ...f.runtimeStart(), startedJob: { jobId: 'job-1', pid: 4 } };
    expect(issuesOf(parseRuntimeComparisonStart(start))).toEqual([
      { path: 'startedJob.pid', message: '定義されていないキーは指定できません' },
    ]);
  });
});
