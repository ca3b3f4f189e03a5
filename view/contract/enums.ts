import { z } from 'zod';

export const COMPARISON_KINDS = [
  'text',
  'document',
  'image',
  'spreadsheet',
  'folder',
  'audio',
  'video',
  'git',
  'mixed',
] as const;
export type ComparisonKind = (typeof COMPARISON_KINDS)[number];
export const comparisonKindSchema = z.enum(COMPARISON_KINDS);

export const COMPARISON_OPERATIONS = ['twoWay', 'threeWay'] as const;
export type ComparisonOperation = (typeof COMPARISON_OPERATIONS)[number];
export const comparisonOperationSchema = z.enum(COMPARISON_OPERATIONS);

/** Sides in the order every manifest lists them. */
export const INPUT_SIDES = ['base', 'left', 'right'] as const;
export type InputSide = (typeof INPUT_SIDES)[number];
export const inputSideSchema = z.enum(INPUT_SIDES);

/** The two sides of a pair: the before and after of a two-way comparison. */
export const PAIR_SIDES = ['left', 'right'] as const;
export type Side = (typeof PAIR_SIDES)[number];

/** A step through the changes of a comparison. */
export type StepDirection = 'next' | 'previous';

export const ARTIFACT_SIDES = ['base', 'left', 'right', 'result'] as const;
export type ArtifactSide = (typeof ARTIFACT_SIDES)[number];
export const artifactSideSchema = z.enum(ARTIFACT_SIDES);

export const SOURCE_KINDS = ['file', 'folder', 'text', 'clipboard', 'git', 'generated'] as const;
export type SourceKind = (typeof SOURCE_KINDS)[number];
export const sourceKindSchema = z.enum(SOURCE_KINDS);

export const JOB_PHASES = ['queued', 'running', 'completed', 'failed', 'cancelled'] as const;
export type JobPhase = (typeof JOB_PHASES)[number];
export const jobPhaseSchema = z.enum(JOB_PHASES);

export type TerminalJobPhase = 'completed' | 'failed' | 'cancelled';
export function isTerminalPhase(phase: JobPhase): phase is TerminalJobPhase {
  return phase === 'completed' || phase === 'failed' || phase === 'cancelled';
}

/** Ordered: a job's stage only ever moves forward through this list. */
export const PIPELINE_STAGES = [
  'decode',
  'normalize',
  'match',
  'align',
  'compare',
  'group',
  'review',
  'export',
  'finalize',
] as const;
export type PipelineStage = (typeof PIPELINE_STAGES)[number];
export const pipelineStageSchema = z.enum(PIPELINE_STAGES);

export function pipelineStageIndex(stage: PipelineStage): number {
  return PIPELINE_STAGES.indexOf(stage);
}

export const ERROR_CATEGORIES = [
  'input',
  'unsupported',
  'corrupt',
  'encrypted',
  'permission',
  'resourceLimit',
  'engine',
  'network',
  'security',
  'unknown',
] as const;
export type ErrorCategory = (typeof ERROR_CATEGORIES)[number];
export const errorCategorySchema = z.enum(ERROR_CATEGORIES);

export const CANCELLATION_REASONS = [
  'user',
  'superseded',
  'shutdown',
  'timeout',
  'engine',
] as const;
export type CancellationReason = (typeof CANCELLATION_REASONS)[number];
export const cancellationReasonSchema = z.enum(CANCELLATION_REASONS);

export function isCancellationReason(value: unknown): value is CancellationReason {
  return typeof value === 'string' && (CANCELLATION_REASONS as readonly string[]).includes(value);
}

export const PRECISIONS = ['smart', 'line', 'word', 'character'] as const;
export type Precision = (typeof PRECISIONS)[number];
export const precisionSchema = z.enum(PRECISIONS);

export const CHANGE_KINDS = [
  'added',
  'removed',
  'modified',
  'moved',
  'formatting',
  'visual',
  'metadata',
  'uninspected',
] as const;
export type ChangeKind = (typeof CHANGE_KINDS)[number];
export const changeKindSchema = z.enum(CHANGE_KINDS);

export const SEVERITIES = ['informational', 'low', 'medium', 'high', 'critical'] as const;
export type Severity = (typeof SEVERITIES)[number];
export const severitySchema = z.enum(SEVERITIES);

export const REVIEW_STATES = ['unreviewed', 'acknowledged', 'accepted', 'rejected'] as const;
export type ReviewState = (typeof REVIEW_STATES)[number];
export const reviewStateSchema = z.enum(REVIEW_STATES);

export const ARTIFACT_KINDS = [
  'source',
  'file',
  'folder',
  'page',
  'sheet',
  'slide',
  'image',
  'textBlock',
  'table',
  'audio',
  'video',
  'metadata',
  'diff',
] as const;
export type ArtifactKind = (typeof ARTIFACT_KINDS)[number];
export const artifactKindSchema = z.enum(ARTIFACT_KINDS);

export const OUTPUT_FORMATS = [
  'html',
  'csv',
  'pdf',
  'png',
  'xlsx',
  'docx',
  'patch',
  'json',
] as const;
export type OutputFormat = (typeof OUTPUT_FORMATS)[number];
export const outputFormatSchema = z.enum(OUTPUT_FORMATS);
