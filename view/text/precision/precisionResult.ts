import { parseChange, type Change, type ComparisonSettings } from '../../contract';
import type { ProjectionRecord } from '../projection/projectText';
import { CHARACTER_ALIGNMENT_LABEL } from './matcherDetails';
import { LEXICAL_POLICY, UNICODE_SEGMENTATION } from './lexicalTokens';
import { MAX_RANGES, MAX_RANGES_PER_SIDE } from './strategyOutput';
import { CONTRACT_VERSION, TEXT_RANGE_END, TEXT_RANGE_UNIT } from './strategyTypes';

// The record of one text precision run and its validation. A run whose
// record breaks any of these rules fails as a whole.

export interface TextPrecisionContext {
  readonly sessionId: string;
  readonly leftArtifactId: string;
  readonly rightArtifactId: string;
  readonly detectedAt: string;
}

export interface TextPrecisionRequest {
  readonly schemaVersion: 1;
  readonly leftText: string;
  readonly rightText: string;
  readonly settings: ComparisonSettings;
  readonly context: TextPrecisionContext;
}

export interface TextPrecisionResult {
  readonly schemaVersion: 1;
  readonly strategy: string;
  readonly componentVersion: string;
  readonly requestFingerprint: string;
  readonly projection: ProjectionRecord;
  readonly changes: readonly Change[];
}

const CHANGE_ID = /^text-change:[0-9a-f]{64}:[1-9][0-9]*$/;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function matcherIsValid(details: unknown): boolean {
  if (!isObject(details) || !isObject(details.matcher)) return false;
  const matcher = details.matcher;
  const extensions = matcher.extensions;
  if (!isObject(extensions)) return false;
  if (matcher.strategy !== 'word' && matcher.strategy !== 'character') return false;
  const alignment = extensions.alignment;
  return (
    matcher.contractVersion === CONTRACT_VERSION &&
    matcher.textRangeUnit === TEXT_RANGE_UNIT &&
    matcher.textRangeEnd === TEXT_RANGE_END &&
    extensions.lexicalPolicy === LEXICAL_POLICY &&
    extensions.unicodeSegmentation === UNICODE_SEGMENTATION &&
    typeof alignment === 'string' &&
    alignment.length > 0 &&
    (matcher.strategy === 'word' || alignment === CHARACTER_ALIGNMENT_LABEL)
  );
}

/** Problems of a result, as the messages the rules give; empty when it is sound. */
export function textPrecisionResultProblems(
  result: TextPrecisionResult,
  request: TextPrecisionRequest,
): string[] {
  const problems = new Set<string>();
  const add = (message: string) => problems.add(message);
  const ids = new Set<string>();
  const { context } = request;
  let total = 0;
  for (const change of result.changes) {
    const parsed = parseChange(change);
    if (!parsed.ok) for (const issue of parsed.issues) add(issue.message);
    if (!CHANGE_ID.test(change.id)) add('テキスト変更IDの形式が不正です');
    if (ids.has(change.id)) add('change IDはresult内で一意である必要があります');
    ids.add(change.id);
    if (!['added', 'removed', 'modified'].includes(change.kind)) {
      add('テキスト精度戦略が返せない変更種別です');
    }
    const { base, left, right, result: resulting } = change.locations;
    if (base.length > 0 || resulting.length > 0)
      add('テキスト精度戦略はleft/right位置だけを返します');
    if (left.length > MAX_RANGES_PER_SIDE || right.length > MAX_RANGES_PER_SIDE) {
      add('テキスト位置の上限を超えています');
    }
    total += left.length + right.length;
    const sides = [
      { locations: left, artifact: context.leftArtifactId, text: request.leftText },
      { locations: right, artifact: context.rightArtifactId, text: request.rightText },
    ];
    for (const { locations, artifact, text } of sides) {
      for (const location of locations) {
        if (location.kind !== 'textRange' || location.blockId !== null) {
          add('テキスト精度戦略の位置はblockIdなしtextRangeに限ります');
          continue;
        }
        if (location.artifactId !== artifact) {
          add('同じsideのテキスト位置は同一artifactを参照する必要があります');
        }
        if (location.endOffset > text.length || location.endOffset <= location.startOffset) {
          add('テキスト位置の上限を超えています');
        }
      }
    }
    const expectedKind =
      left.length > 0 && right.length > 0 ? 'modified' : left.length > 0 ? 'removed' : 'added';
    if (change.kind !== expectedKind || (left.length === 0 && right.length === 0)) {
      add('変更種別とleft/right位置が一致しません');
    }
    const summariesFit =
      (change.kind === 'added' && change.beforeSummary === null && change.afterSummary !== null) ||
      (change.kind === 'removed' &&
        change.beforeSummary !== null &&
        change.afterSummary === null) ||
      (change.kind === 'modified' && change.beforeSummary !== null && change.afterSummary !== null);
    if (!summariesFit) add('変更種別とbefore/after summaryが一致しません');
    if (!matcherIsValid(change.details)) add('テキストmatcher詳細が不正です');
    const expectedArtifacts = [
      ...(left.length > 0 ? [context.leftArtifactId] : []),
      ...(right.length > 0 ? [context.rightArtifactId] : []),
    ];
    if (
      change.artifactIds.length !== expectedArtifacts.length ||
      change.artifactIds.some((id, index) => id !== expectedArtifacts[index])
    ) {
      add('artifact IDとleft/right位置が一致しません');
    }
    const { review } = change;
    if (
      review.state !== 'unreviewed' ||
      review.severity !== 'informational' ||
      review.reviewedAt !== null ||
      review.reviewedBy !== null ||
      review.commentIds.length > 0 ||
      change.uninspectedIssue !== null
    ) {
      add('テキスト精度戦略の初期review状態が不正です');
    }
    const precision = request.settings.precision;
    const strategy = (change.details as { matcher?: { strategy?: unknown } }).matcher?.strategy;
    if (precision !== 'smart' && strategy !== precision) add('要求精度と実効matcherが一致しません');
    if (change.sessionId !== context.sessionId || change.detectedAt !== context.detectedAt) {
      add('result内のsessionと検出時刻は統一する必要があります');
    }
  }
  if (total > MAX_RANGES) add('テキスト位置のresult全体上限を超えています');
  return [...problems];
}
