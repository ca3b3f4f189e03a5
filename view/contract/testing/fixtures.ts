// Valid records to start each test from; a test changes only what it is about.
import type { Artifact } from '../artifact';
import type { Change } from '../change';
import { queuedJob as queuedJobAt, type ComparisonJob, type JobState } from '../job';
import type { DeterministicManifest, ResultManifest } from '../manifest';
import type { ComparisonProfile, ProfileRef } from '../profile';
import type { ComparisonInput, ComparisonSession, RuntimeComparisonStart } from '../session';
import type { ComparisonSettings } from '../settings';

export const HEX64 = 'a'.repeat(64);
export const T0 = '2024-05-01T10:00:00.000Z';
export const T1 = '2024-05-01T10:00:01.000Z';
export const T2 = '2024-05-01T10:00:02.000Z';
export const T3 = '2024-05-01T10:00:03.000Z';
export const T4 = '2024-05-01T10:00:04.000Z';
export const T5 = '2024-05-01T10:00:05.000Z';

export function settings(): ComparisonSettings {
  return {
    precision: 'smart',
    sensitivity: 0.5,
    detectMoves: false,
    ignore: {
      whitespace: 'none',
      ignoreCase: false,
      ignoreLineEndings: false,
      ignoreBlankLines: false,
      patterns: [],
    },
    normalizationRules: [],
    palette: {
      added: '#00ff00',
      removed: '#ff0000',
      modified: '#ffaa00',
      moved: '#0000ff',
      formatting: '#aa00aa',
      visual: '#00aaaa',
      metadata: '#777777',
      uninspected: '#00000080',
    },
    alignment: {
      mode: 'none',
      maxTranslationPixels: 0,
      maxRotationDegrees: 0,
      minScale: 1,
      maxScale: 1,
      allowWarp: false,
    },
    spreadsheet: {
      mode: 'cells',
      keyColumns: [],
      numericTolerance: 0,
      compareFormulas: true,
      compareCalculatedValues: true,
      compareFormatting: false,
      compareComments: false,
      compareValidation: false,
      includeHidden: false,
    },
    document: {
      views: ['plainText'],
      compareFormatting: false,
      compareImages: false,
      compareMetadata: false,
      ocr: { mode: 'off', languages: [], minimumConfidence: 0.5 },
    },
    output: {
      formats: ['html'],
      includeUnchanged: false,
      includeMetadata: false,
      includeUninspected: true,
      includeInputHashes: true,
    },
    extensions: {},
  };
}

export function profile(): ComparisonProfile {
  return {
    schemaVersion: 1,
    id: 'profile-default',
    revision: 1,
    name: '標準',
    description: null,
    origin: 'builtIn',
    readOnly: true,
    appliesTo: ['text'],
    createdAt: T0,
    updatedAt: T0,
    settings: settings(),
    extensions: {},
  };
}

export function profileRef(): ProfileRef {
  return {
    profileId: 'profile-default',
    revision: 1,
    schemaVersion: 1,
    settingsHash: { algorithm: 'sha256', value: HEX64 },
  };
}

export function input(side: ComparisonInput['side']): ComparisonInput {
  return {
    id: `input-${side}`,
    side,
    sourceKind: 'text',
    sourceId: null,
    name: `${side}.txt`,
    mediaType: 'text/plain',
    sizeBytes: 10,
    modifiedAt: null,
    contentHash: { algorithm: 'sha256', value: HEX64 },
  };
}

export function queuedJob(jobId = 'job-1'): ComparisonJob {
  return queuedJobAt(jobId, T0);
}

export function runningJob(percent = 40): ComparisonJob {
  const job = queuedJob();
  return {
    ...job,
    phase: 'running',
    progress: {
      ...job.progress,
      percent,
      pipelineStage: 'compare',
      stage: 'comparing',
      completedUnits: 4,
      totalUnits: 10,
      updatedAt: T1,
    },
    startedAt: T1,
  };
}

export function completedJob(): ComparisonJob {
  const job = runningJob();
  return {
    ...job,
    phase: 'completed',
    progress: { ...job.progress, percent: 100, completedUnits: 10, updatedAt: T2 },
    cancellation: { ...job.cancellation, canCancel: false },
    finishedAt: T2,
  };
}

export function failedJob(retryable = true, attempt = 1): ComparisonJob {
  const job = runningJob();
  return {
    ...job,
    phase: 'failed',
    progress: { ...job.progress, updatedAt: T2 },
    cancellation: { ...job.cancellation, canCancel: false },
    retry: {
      ...job.retry,
      attempt,
      retryOfJobId: attempt > 1 ? 'job-0' : null,
      canRetry: retryable && attempt < 3,
    },
    finishedAt: T2,
    error: {
      code: 'NATIVE_COMPARISON_ERROR',
      category: 'engine',
      message: '比較ジョブが失敗しました',
      pipelineStage: 'compare',
      retryable,
      occurredAt: T2,
      details: {},
    },
  };
}

export function cancelledJob(): ComparisonJob {
  const job = runningJob();
  return {
    ...job,
    phase: 'cancelled',
    progress: { ...job.progress, updatedAt: T2 },
    cancellation: { canCancel: false, requestedAt: T2, acknowledgedAt: T2, reason: 'user' },
    finishedAt: T2,
  };
}

export function state(job: ComparisonJob, backendSessionId: string | null = null): JobState {
  return {
    job,
    backendSessionId:
      job.phase === 'completed' ? (backendSessionId ?? 'session-1') : backendSessionId,
  };
}

export function session(): ComparisonSession {
  return {
    schemaVersion: 1,
    id: 'comparison-1',
    title: null,
    kind: 'text',
    operation: 'twoWay',
    createdAt: T0,
    updatedAt: T0,
    inputs: [input('left'), input('right')],
    profile: profileRef(),
    job: queuedJob(),
    artifactIds: [],
    changeIds: [],
    resultHash: null,
    extensions: {},
  };
}

export function runtimeStart(): RuntimeComparisonStart {
  return {
    id: 'comparison-1',
    title: 'a.txt と b.txt',
    kind: 'text',
    operation: 'twoWay',
    inputs: [input('left'), input('right')],
    profile: profileRef(),
    startedJob: { jobId: 'job-1' },
    observedAt: T0,
  };
}

export function change(): Change {
  return {
    schemaVersion: 1,
    id: 'change-1',
    sessionId: 'comparison-1',
    kind: 'modified',
    artifactIds: ['artifact-1'],
    locations: {
      base: [],
      left: [
        {
          kind: 'line',
          schemaVersion: 1,
          artifactId: 'artifact-1',
          startLine: 3,
          endLine: 3,
          startColumn: 1,
          endColumn: 4,
        },
      ],
      right: [
        {
          kind: 'textRange',
          schemaVersion: 1,
          artifactId: 'artifact-2',
          blockId: 'block-1',
          startOffset: 10,
          endOffset: 14,
        },
      ],
      result: [],
    },
    summary: '3行目を変更',
    beforeSummary: 'abc',
    afterSummary: 'abd',
    detectedAt: T1,
    confidence: 0.9,
    review: {
      state: 'unreviewed',
      severity: 'low',
      reviewedAt: null,
      reviewedBy: null,
      commentIds: [],
    },
    uninspectedIssue: null,
    details: {},
    extensions: {},
  };
}

export function artifact(): Artifact {
  return {
    schemaVersion: 1,
    id: 'artifact-1',
    sessionId: 'comparison-1',
    parentArtifactId: null,
    kind: 'file',
    side: 'left',
    ordinal: 0,
    label: null,
    mediaType: 'text/plain',
    location: null,
    contentRef: null,
    contentHash: { algorithm: 'sha256', value: HEX64 },
    inspection: { status: 'inspected', coverage: 1, issues: [] },
    metadata: {},
    extensions: {},
  };
}

export function resultManifest(): ResultManifest {
  return {
    schemaVersion: 1,
    id: 'manifest-1',
    sessionId: 'comparison-1',
    generatedAt: T3,
    inputs: [
      {
        side: 'left',
        name: 'left',
        mediaType: 'text/plain',
        sizeBytes: 3,
        modifiedAt: null,
        contentHash: { algorithm: 'sha256', value: HEX64 },
      },
      {
        side: 'right',
        name: 'right',
        mediaType: 'text/plain',
        sizeBytes: 3,
        modifiedAt: null,
        contentHash: { algorithm: 'sha256', value: HEX64 },
      },
    ],
    profileSnapshot: {
      schemaVersion: 1,
      profileId: 'profile-default',
      revision: 1,
      name: '標準',
      settings: settings(),
      settingsHash: { algorithm: 'sha256', value: HEX64 },
    },
    engine: {
      name: 'kelvorin-text-precision',
      version: '1',
      components: { matcher: 'smart-1' },
      runtime: { platform: 'linux', architecture: 'x86_64' },
    },
    execution: { startedAt: T1, completedAt: T2, durationMs: 1000 },
    resultHash: { algorithm: 'sha256', value: HEX64 },
    changes: {
      total: 1,
      byKind: {
        added: 0,
        removed: 0,
        modified: 1,
        moved: 0,
        formatting: 0,
        visual: 0,
        metadata: 0,
        uninspected: 0,
      },
    },
    uninspectedItems: [],
    output: {
      format: 'html',
      fileName: 'report.html',
      contentHash: { algorithm: 'sha256', value: HEX64 },
    },
    extensions: {},
  };
}

export function deterministicManifest(): DeterministicManifest {
  return {
    schemaVersion: 1,
    inputs: [
      { side: 'left', contentHash: { algorithm: 'sha256', value: HEX64 } },
      { side: 'right', contentHash: { algorithm: 'sha256', value: HEX64 } },
    ],
    settings: settings(),
    engine: { name: 'kelvorin-text-precision', version: '1', components: { matcher: 'smart-1' } },
    logicalResult: { schemaVersion: 1, changes: [] },
  };
}
