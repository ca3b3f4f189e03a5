import {
  bytesToHex,
  canonicalJson,
  sha256Digest,
  sha256Hex,
  type Change,
  type Location,
} from '../../contract';
import { projectPair, type ProjectedPair } from '../projection/projectText';
import { EmptyMappedRangeError, mapChanges, type MappedChange } from './mapChanges';
import { copyPlainData } from './plainData';
import {
  textPrecisionResultProblems,
  type TextPrecisionRequest,
  type TextPrecisionResult,
} from './precisionResult';
import {
  InvalidTextPrecisionStrategyResultError,
  TextPrecisionStrategyUnavailableError,
} from './precisionErrors';
import {
  defaultTextPrecisionRegistry,
  isTextPrecisionStrategyRegistry,
  type TextPrecisionStrategyRegistry,
} from './registry';
import { strategyOutputProblems } from './strategyOutput';
import type { TextChangeDraft, TextRange } from './strategyTypes';

// One run of the text precision engine: copy the request, project both
// texts, let the strategy compare the projections, check what it returned,
// map it back to the inputs, and turn it into validated `Change` records.

/** SHA-256 hex of a text's UTF-16 big-endian code units. */
function utf16beHex(text: string): string {
  const bytes = new Uint8Array(text.length * 2);
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    bytes[i * 2] = unit >> 8;
    bytes[i * 2 + 1] = unit & 0xff;
  }
  return bytesToHex(sha256Digest(bytes));
}

export function changeIdPrefix(sessionId: string): string {
  return utf16beHex(`kelvorin:text-change:${sessionId}`);
}

function locations(ranges: readonly TextRange[], artifactId: string): Location[] {
  return ranges.map((range) => ({
    kind: 'textRange',
    schemaVersion: 1,
    artifactId,
    blockId: null,
    startOffset: range.startOffset,
    endOffset: range.endOffset,
  }));
}

function toChange(
  change: MappedChange,
  ordinal: number,
  prefix: string,
  request: TextPrecisionRequest,
): Change {
  const { context } = request;
  return {
    schemaVersion: 1,
    id: `text-change:${prefix}:${ordinal}`,
    sessionId: context.sessionId,
    kind: change.kind,
    artifactIds: [
      ...(change.left.length > 0 ? [context.leftArtifactId] : []),
      ...(change.right.length > 0 ? [context.rightArtifactId] : []),
    ],
    locations: {
      base: [],
      left: locations(change.left, context.leftArtifactId),
      right: locations(change.right, context.rightArtifactId),
      result: [],
    },
    summary: change.summary,
    beforeSummary: change.beforeSummary,
    afterSummary: change.afterSummary,
    detectedAt: context.detectedAt,
    confidence: change.confidence,
    review: {
      state: 'unreviewed',
      severity: 'informational',
      reviewedAt: null,
      reviewedBy: null,
      commentIds: [],
    },
    uninspectedIssue: null,
    details: change.details,
    extensions: change.extensions,
  };
}

export interface TextPrecisionRun {
  readonly result: TextPrecisionResult;
  readonly projections: ProjectedPair;
  /** The strategy's changes on the projected texts, as checked. */
  readonly projectedChanges: readonly TextChangeDraft[];
}

export function runTextPrecision(
  input: TextPrecisionRequest,
  registry: TextPrecisionStrategyRegistry = defaultTextPrecisionRegistry,
): TextPrecisionRun {
  if (!isTextPrecisionStrategyRegistry(registry)) {
    throw new TypeError(
      'text precision registry must come from createTextPrecisionStrategyRegistry',
    );
  }
  const request = copyPlainData(input, 'request') as unknown as TextPrecisionRequest;
  const precision = request.settings.precision;
  const strategy = registry.get(precision);
  if (strategy === undefined) throw new TextPrecisionStrategyUnavailableError(precision);
  const projections = projectPair(request.leftText, request.rightText, request.settings);
  const prefix = changeIdPrefix(request.context.sessionId);
  const requestFingerprint = sha256Hex(canonicalJson(request)).value;
  const drafts = strategy.compare(projections.left.text, projections.right.text);
  const invalid = (reasons: readonly string[]) =>
    new InvalidTextPrecisionStrategyResultError(strategy.id, reasons);
  const outputProblems = strategyOutputProblems(
    drafts,
    projections.left.text,
    projections.right.text,
    precision,
  );
  if (outputProblems.length > 0) throw invalid(outputProblems);
  let mapped: MappedChange[];
  try {
    mapped = mapChanges(
      drafts,
      projections.left,
      projections.right,
      request.leftText,
      request.rightText,
    );
  } catch (error) {
    if (error instanceof EmptyMappedRangeError) throw invalid([error.message]);
    throw error;
  }
  const mappedProblems = strategyOutputProblems(
    mapped.map((change) => ({
      ...change,
      locations: { left: change.left, right: change.right },
    })),
    request.leftText,
    request.rightText,
    precision,
  );
  if (mappedProblems.length > 0) throw invalid(mappedProblems);
  const result: TextPrecisionResult = {
    schemaVersion: 1,
    strategy: strategy.id,
    componentVersion: strategy.componentVersion,
    requestFingerprint,
    projection: projections.record,
    changes: mapped.map((change, index) => toChange(change, index + 1, prefix, request)),
  };
  const problems = textPrecisionResultProblems(result, request);
  if (problems.length > 0) throw invalid(problems);
  return { result, projections, projectedChanges: drafts };
}
