import type { ComparisonSettings } from '../../contract';
import { compileProjection, type CompiledProjection } from './compileRules';
import { TextProjectionLimitError } from './projectionErrors';
import { applyRule, maskPatterns, ReplacementBudget } from './ruleSteps';
import { MAX_TEXT_CODE_UNITS, ProjectionMap, type StepMap, type StepOutput } from './segments';
import { foldCase, normalizeWhitespace, removeBlankLines, unifyLineEndings } from './textSteps';

// A text projected through a profile's rules, in this order: normalization
// rules, ignore patterns, line endings, blank lines, whitespace, letter case.
// The precision strategies compare projected texts; their ranges come back to
// the input through `mapStart` and `mapEnd`.

export const PROJECTION_POLICY_VERSION = 'text-projection-v3';

export interface TextProjection {
  readonly text: string;
  /** No step changed anything. */
  readonly identity: boolean;
  /** Input offset of a projected range start. */
  readonly mapStart: (offset: number) => number;
  /** Input offset of a projected range end. */
  readonly mapEnd: (offset: number) => number;
}

export interface ProjectionSideRecord {
  readonly sourceLength: number;
  readonly projectedLength: number;
  readonly lineEndingsUnified: number;
  readonly blankLinesRemoved: number;
  readonly whitespaceRunsChanged: number;
  readonly caseFoldedCodePoints: number;
  readonly patternSpansMasked: number;
  readonly normalizationReplacements: number;
}

interface SideCounts {
  readonly projection: TextProjection;
  readonly side: ProjectionSideRecord;
  readonly ruleReplacements: readonly number[];
  readonly patternMatches: readonly number[];
}

interface LeftRight {
  readonly left: number;
  readonly right: number;
}

export interface ProjectionRecord {
  readonly policyVersion: typeof PROJECTION_POLICY_VERSION;
  readonly ignore: {
    readonly whitespace: 'none' | 'changes' | 'all';
    readonly ignoreCase: boolean;
    readonly ignoreLineEndings: boolean;
    readonly ignoreBlankLines: boolean;
    readonly patterns: readonly { readonly id: string; readonly matches: LeftRight }[];
  };
  readonly normalization: readonly {
    readonly id: string;
    readonly kind: 'regexReplace' | 'literalReplace' | 'unicode' | 'date';
    readonly replacements: LeftRight;
  }[];
  readonly sides: { readonly left: ProjectionSideRecord; readonly right: ProjectionSideRecord };
}

function project(text: string, compiled: CompiledProjection): SideCounts {
  if (text.length > MAX_TEXT_CODE_UNITS) {
    throw new TextProjectionLimitError('inputCodeUnits', text.length, MAX_TEXT_CODE_UNITS);
  }
  const maps: StepMap[] = [];
  let current = text;
  let identity = true;
  const take = (step: StepOutput) => {
    if (step.replacements > 0) identity = false;
    if (step.map !== null) maps.push(step.map);
    current = step.text;
  };
  const budget = new ReplacementBudget();
  const ruleReplacements = compiled.rules.map((rule) => {
    let replacements = 0;
    for (const step of applyRule(current, rule, budget)) {
      replacements += step.replacements;
      take(step);
    }
    return replacements;
  });
  const masked = maskPatterns(current, compiled.patterns);
  take(masked.step);
  const { ignore } = compiled;
  let lineEndingsUnified = 0;
  let blankLinesRemoved = 0;
  let whitespaceRunsChanged = 0;
  let caseFoldedCodePoints = 0;
  if (ignore.ignoreLineEndings) {
    const unified = unifyLineEndings(current);
    take(unified.step);
    lineEndingsUnified = unified.count;
  }
  if (ignore.ignoreBlankLines) {
    const removed = removeBlankLines(current);
    take(removed.step);
    blankLinesRemoved = removed.count;
  }
  if (ignore.whitespace !== 'none') {
    const normalized = normalizeWhitespace(current, ignore.whitespace);
    take(normalized.step);
    whitespaceRunsChanged = normalized.count;
  }
  if (ignore.ignoreCase) {
    const folded = foldCase(current);
    take(folded.step);
    caseFoldedCodePoints = folded.count;
  }
  const map = new ProjectionMap(maps);
  return {
    projection: {
      text: current,
      identity,
      mapStart: (offset) => map.mapStart(offset),
      mapEnd: (offset) => map.mapEnd(offset),
    },
    side: {
      sourceLength: text.length,
      projectedLength: current.length,
      lineEndingsUnified,
      blankLinesRemoved,
      whitespaceRunsChanged,
      caseFoldedCodePoints,
      patternSpansMasked: masked.spans,
      normalizationReplacements: ruleReplacements.reduce((sum, n) => sum + n, 0),
    },
    ruleReplacements,
    patternMatches: masked.matches,
  };
}

/** Projects one text; compiles the rules for this call only. */
export function projectText(
  text: string,
  settings: ComparisonSettings,
): { readonly projection: TextProjection; readonly side: ProjectionSideRecord } {
  const { projection, side } = project(text, compileProjection(settings));
  return { projection, side };
}

export interface ProjectedPair {
  readonly left: TextProjection;
  readonly right: TextProjection;
  readonly record: ProjectionRecord;
}

/** Projects both texts with the rules compiled once. */
export function projectPair(
  leftText: string,
  rightText: string,
  settings: ComparisonSettings,
): ProjectedPair {
  const compiled = compileProjection(settings);
  const left = project(leftText, compiled);
  const right = project(rightText, compiled);
  return {
    left: left.projection,
    right: right.projection,
    record: {
      policyVersion: PROJECTION_POLICY_VERSION,
      ignore: {
        ...compiled.ignore,
        patterns: compiled.patterns.map((pattern, index) => ({
          id: pattern.id,
          matches: {
            left: left.patternMatches[index] as number,
            right: right.patternMatches[index] as number,
          },
        })),
      },
      normalization: compiled.rules.map((rule, index) => ({
        id: rule.id,
        kind: rule.kind,
        replacements: {
          left: left.ruleReplacements[index] as number,
          right: right.ruleReplacements[index] as number,
        },
      })),
      sides: { left: left.side, right: right.side },
    },
  };
}
