import { describe, expect, it } from 'vitest';
import { parseComparisonJob, parseJobState, type ComparisonJob } from './job';
import * as f from './testing/fixtures';
import { copy, issuesOf } from './testing/issues';

type Row = [string, () => ComparisonJob, string, string];

const rules: Row[] = [
  [
    'completed units above the total',
    () => ({ ...f.runningJob(), progress: { ...f.runningJob().progress, completedUnits: 11 } }),
    'progress.completedUnits',
    '完了数は総数以下である必要があります',
  ],
  [
    'an acknowledgement without a request',
    () => {
      const job = f.cancelledJob();
      return { ...job, cancellation: { ...job.cancellation, requestedAt: null, reason: null } };
    },
    'cancellation.acknowledgedAt',
    'キャンセル確認には要求日時が必要です',
  ],
  [
    'a reason without a request',
    () => ({ ...f.queuedJob(), cancellation: { ...f.queuedJob().cancellation, reason: 'user' } }),
    'cancellation.reason',
    'キャンセル理由には要求日時が必要です',
  ],
  [
    'an attempt above the maximum',
    () => ({
      ...f.queuedJob(),
      retry: { ...f.queuedJob().retry, attempt: 4, retryOfJobId: 'job-0' },
    }),
    'retry.attempt',
    '試行回数は最大試行回数以下である必要があります',
  ],
  [
    'a schedule on a job that cannot be retried',
    () => ({ ...f.failedJob(false), retry: { ...f.failedJob(false).retry, scheduledAt: f.T3 } }),
    'retry.scheduledAt',
    '再試行不可のジョブに再試行予定は設定できません',
  ],
  [
    'a terminal job without finishedAt',
    () => ({ ...f.completedJob(), finishedAt: null }),
    'finishedAt',
    '完了状態には終了日時が必要です',
  ],
  [
    'an active job with finishedAt',
    () => ({ ...f.runningJob(), finishedAt: f.T2 }),
    'finishedAt',
    '実行中のジョブに終了日時は設定できません',
  ],
  [
    'a queued job with startedAt',
    () => ({ ...f.queuedJob(), startedAt: f.T1 }),
    'startedAt',
    '待機中のジョブに開始日時は設定できません',
  ],
  [
    'a running job without startedAt',
    () => ({ ...f.runningJob(), startedAt: null }),
    'startedAt',
    '開始済みのジョブには開始日時が必要です',
  ],
  [
    'a completed job below 100 percent',
    () => ({ ...f.completedJob(), progress: { ...f.completedJob().progress, percent: 99 } }),
    'progress.percent',
    '完了したジョブの進捗は100%である必要があります',
  ],
  [
    'a failed job without an error',
    () => ({ ...f.failedJob(false), error: null }),
    'error',
    '失敗したジョブには構造化エラーが必要です',
  ],
  [
    'an error on a job that did not fail',
    () => ({ ...f.completedJob(), error: f.failedJob().error }),
    'error',
    'エラーは失敗したジョブにだけ設定できます',
  ],
  [
    'a cancelled job without a request time',
    () => ({
      ...f.cancelledJob(),
      cancellation: { canCancel: false, requestedAt: null, acknowledgedAt: null, reason: null },
    }),
    'cancellation.requestedAt',
    'キャンセル済みジョブにはキャンセル要求日時が必要です',
  ],
  [
    'a terminal job that can still be cancelled',
    () => ({
      ...f.completedJob(),
      cancellation: { ...f.completedJob().cancellation, canCancel: true },
    }),
    'cancellation.canCancel',
    '終了したジョブはキャンセルできません',
  ],
  [
    'a cancelled job without an acknowledgement',
    () => ({
      ...f.cancelledJob(),
      cancellation: { ...f.cancelledJob().cancellation, acknowledgedAt: null },
    }),
    'cancellation.acknowledgedAt',
    'キャンセル済みジョブには確認日時が必要です',
  ],
  [
    'an acknowledgement on a job that was not cancelled',
    () => ({
      ...f.completedJob(),
      cancellation: { canCancel: false, requestedAt: f.T1, acknowledgedAt: f.T2, reason: 'user' },
    }),
    'cancellation.acknowledgedAt',
    'キャンセル確認日時はキャンセル済みジョブにだけ設定できます',
  ],
  [
    'a retry offered for a failure that is not retryable',
    () => ({ ...f.failedJob(false), retry: { ...f.failedJob(false).retry, canRetry: true } }),
    'retry.canRetry',
    '再試行可能状態とエラー／試行回数が一致しません',
  ],
  [
    'a start before the queue time',
    () => ({
      ...f.runningJob(),
      queuedAt: f.T2,
      progress: { ...f.runningJob().progress, updatedAt: f.T3 },
    }),
    'startedAt',
    '開始日時は待機日時以降である必要があります',
  ],
  [
    'a finish before the start',
    () => ({ ...f.completedJob(), finishedAt: f.T0 }),
    'finishedAt',
    '終了日時は開始日時以降である必要があります',
  ],
  [
    'a finish before the queue time of a job that never started',
    () => ({ ...f.cancelledJob(), startedAt: null, queuedAt: f.T3 }),
    'finishedAt',
    '終了日時は開始日時以降である必要があります',
  ],
];

describe('ComparisonJob', () => {
  it.each([
    ['queued', f.queuedJob()],
    ['running', f.runningJob()],
    ['completed', f.completedJob()],
    ['failed', f.failedJob()],
    ['cancelled', f.cancelledJob()],
  ])('accepts a valid %s job', (_phase, job) => {
    expect(parseComparisonJob(job)).toEqual({ ok: true, value: job });
  });

  it.each(rules)('reports %s', (_name, build, path, message) => {
    expect(issuesOf(parseComparisonJob(build()))).toContainEqual({ path, message });
  });

  it('reports every broken rule, not only the first', () => {
    const job: ComparisonJob = {
      ...f.completedJob(),
      progress: { ...f.completedJob().progress, percent: 50, completedUnits: 11 },
      cancellation: { ...f.completedJob().cancellation, canCancel: true },
      finishedAt: f.T0,
    };
    expect(issuesOf(parseComparisonJob(job))).toEqual([
      { path: 'progress.completedUnits', message: '完了数は総数以下である必要があります' },
      { path: 'progress.percent', message: '完了したジョブの進捗は100%である必要があります' },
      { path: 'cancellation.canCancel', message: '終了したジョブはキャンセルできません' },
      { path: 'finishedAt', message: '終了日時は開始日時以降である必要があります' },
    ]);
  });

  it('reports structural issues first and applies no record rule to a malformed job', () => {
    const job = {
      ...copy(f.completedJob()),
      extra: 1,
      progress: { ...f.completedJob().progress, percent: 101 },
    };
    expect(issuesOf(parseComparisonJob(job))).toEqual([
      { path: 'progress.percent', message: '100以下で指定します' },
      { path: 'extra', message: '定義されていないキーは指定できません' },
    ]);
  });

  it('reports an empty job id with its own message', () => {
    expect(issuesOf(parseComparisonJob({ ...f.queuedJob(), jobId: '' }))).toEqual([
      { path: 'jobId', message: 'ジョブIDが必要です' },
    ]);
  });

  it('counts lengths in UTF-16 code units', () => {
    expect(parseComparisonJob({ ...f.queuedJob(), jobId: '😀'.repeat(256) }).ok).toBe(true);
    expect(
      issuesOf(parseComparisonJob({ ...f.queuedJob(), jobId: `${'😀'.repeat(256)}a` })),
    ).toEqual([{ path: 'jobId', message: '512文字以下で指定します' }]);
  });

  it('compares timestamps as instants, whatever their offsets', () => {
    const job = { ...f.runningJob(), queuedAt: '2024-05-01T19:00:01+09:00' };
    expect(parseComparisonJob(job).ok).toBe(true);
    const early = { ...f.runningJob(), queuedAt: '2024-05-01T19:00:01.001+09:00' };
    expect(issuesOf(parseComparisonJob(early))).toEqual([
      { path: 'startedAt', message: '開始日時は待機日時以降である必要があります' },
    ]);
  });

  it('rejects a malformed timestamp and a non-JSON detail structurally', () => {
    const failed = f.failedJob();
    const job = {
      ...failed,
      queuedAt: '2024-05-01',
      error: { ...failed.error, details: { at: new Date(0) } },
    };
    expect(issuesOf(parseComparisonJob(job)).map((issue) => issue.path)).toEqual([
      'queuedAt',
      'error.details.at',
    ]);
  });
});

describe('JobState', () => {
  it('needs a backend session exactly for a completed job', () => {
    expect(parseJobState(f.state(f.completedJob())).ok).toBe(true);
    expect(issuesOf(parseJobState({ job: f.completedJob(), backendSessionId: null }))).toEqual([
      { path: 'backendSessionId', message: '完了したジョブには結果session IDが必要です' },
    ]);
    expect(issuesOf(parseJobState({ job: f.runningJob(), backendSessionId: 'session-1' }))).toEqual(
      [{ path: 'backendSessionId', message: '結果session IDは完了したジョブにだけ設定できます' }],
    );
  });

  it('reports the rules of its job under job', () => {
    const job = { ...f.runningJob(), finishedAt: f.T2 };
    expect(issuesOf(parseJobState({ job, backendSessionId: null }))).toEqual([
      { path: 'job.finishedAt', message: '実行中のジョブに終了日時は設定できません' },
    ]);
  });
});
