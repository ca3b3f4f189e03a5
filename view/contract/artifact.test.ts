import { describe, expect, it } from 'vitest';
import { parseArtifact, parseInspectionState } from './artifact';
import { parseChange, type Change } from './change';
import * as f from './testing/fixtures';
import { issuesOf } from './testing/issues';

const issue = {
  code: 'PDF_ENCRYPTED',
  category: 'encrypted',
  message: '暗号化されたPDFは読み込めません',
  retryable: false,
  details: {},
} as const;

describe('InspectionState', () => {
  it.each([
    ['inspected', 1, []],
    ['partiallyInspected', 0.4, [issue]],
    ['uninspected', 0, [issue]],
  ] as const)('accepts %s with coverage %d', (status, coverage, issues) => {
    expect(parseInspectionState({ status, coverage, issues }).ok).toBe(true);
  });

  it.each([
    ['inspected', 0.5, [], '検査済み成果物のcoverageは1である必要があります'],
    ['partiallyInspected', 1, [issue], '一部検査のcoverageは0より大きく1未満である必要があります'],
    ['partiallyInspected', 0, [issue], '一部検査のcoverageは0より大きく1未満である必要があります'],
    ['uninspected', 0.1, [issue], '未検査成果物のcoverageは0である必要があります'],
  ] as const)('reports %s with coverage %d', (status, coverage, issues, message) => {
    expect(issuesOf(parseInspectionState({ status, coverage, issues }))).toEqual([
      { path: 'coverage', message },
    ]);
  });

  it('needs a reason for anything not fully inspected', () => {
    expect(
      issuesOf(parseInspectionState({ status: 'uninspected', coverage: 0.5, issues: [] })),
    ).toEqual([
      { path: 'coverage', message: '未検査成果物のcoverageは0である必要があります' },
      { path: 'issues', message: '未検査部分には理由が必要です' },
    ]);
  });

  it('accepts only the categories an uninspected part can have', () => {
    const state = {
      status: 'uninspected',
      coverage: 0,
      issues: [{ ...issue, category: 'network' }],
    };
    expect(issuesOf(parseInspectionState(state)).map((i) => i.path)).toEqual([
      'issues[0].category',
    ]);
  });
});

describe('Artifact', () => {
  it('accepts a valid artifact and reports its nested rules with their paths', () => {
    expect(parseArtifact(f.artifact()).ok).toBe(true);
    const artifact = {
      ...f.artifact(),
      location: { kind: 'page', schemaVersion: 1, artifactId: null, pageNumber: 1 },
      contentHash: { algorithm: 'sha256', value: 'Z' },
      inspection: { status: 'inspected', coverage: 0.9, issues: [] },
    };
    expect(issuesOf(parseArtifact(artifact))).toEqual([
      { path: 'contentHash.value', message: 'ハッシュ値は小文字16進数で指定します' },
      { path: 'contentHash.value', message: 'sha256 のハッシュ長が正しくありません' },
      { path: 'inspection.coverage', message: '検査済み成果物のcoverageは1である必要があります' },
    ]);
  });

  it('accepts the result side, which inputs do not have', () => {
    expect(parseArtifact({ ...f.artifact(), side: 'result' }).ok).toBe(true);
  });
});

describe('Change', () => {
  const rows: [string, () => Change, string, string][] = [
    [
      'a repeated artifact id',
      () => ({ ...f.change(), artifactIds: ['a', 'a'] }),
      'artifactIds',
      '成果物IDは重複できません',
    ],
    [
      'an uninspected change without a reason',
      () => ({ ...f.change(), kind: 'uninspected' }),
      'uninspectedIssue',
      '未検査の変更には理由が必要です',
    ],
    [
      'a reason on another kind',
      () => ({ ...f.change(), uninspectedIssue: issue }),
      'uninspectedIssue',
      '未検査理由はuninspected変更にだけ設定できます',
    ],
    [
      'a review time on an unreviewed change',
      () => ({ ...f.change(), review: { ...f.change().review, reviewedAt: f.T2 } }),
      'review.reviewedAt',
      '未確認の変更に確認日時は設定できません',
    ],
    [
      'an accepted change without a review time',
      () => ({ ...f.change(), review: { ...f.change().review, state: 'accepted' } }),
      'review.reviewedAt',
      '確認済みの変更には確認日時が必要です',
    ],
    [
      'a repeated comment id',
      () => ({ ...f.change(), review: { ...f.change().review, commentIds: ['c1', 'c1'] } }),
      'review.commentIds',
      'コメントIDは重複できません',
    ],
    [
      'a broken location',
      () => {
        const change = f.change();
        const left = change.locations.left[0];
        if (left?.kind !== 'line') throw new Error('fixture changed');
        return { ...change, locations: { ...change.locations, left: [{ ...left, endLine: 1 }] } };
      },
      'locations.left[0].endLine',
      '終了行は開始行以降である必要があります',
    ],
  ];

  it('accepts a valid change and an uninspected one with its reason', () => {
    expect(parseChange(f.change()).ok).toBe(true);
    expect(parseChange({ ...f.change(), kind: 'uninspected', uninspectedIssue: issue }).ok).toBe(
      true,
    );
  });

  it.each(rows)('reports %s', (_name, build, path, message) => {
    expect(issuesOf(parseChange(build()))).toEqual([{ path, message }]);
  });

  it('needs at least one artifact id and all four location lists', () => {
    const locations: Partial<Change['locations']> = { ...f.change().locations };
    delete locations.result;
    expect(issuesOf(parseChange({ ...f.change(), artifactIds: [], locations }))).toEqual([
      { path: 'artifactIds', message: '1件以上で指定します' },
      { path: 'locations.result', message: '必須の項目です' },
    ]);
  });
});
