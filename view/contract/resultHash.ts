import { canonicalCopy, canonicalJson } from './canonicalJson';
import type { Change } from './change';
import type { ContentHash } from './contentHash';
import { INPUT_SIDES, type InputSide } from './enums';
import { unwrap } from './issues';
import { toJsonValue, type JsonObject, type JsonValue } from './jsonValue';
import {
  parseDeterministicManifest,
  type DeterministicEngine,
  type DeterministicManifest,
  type ManifestInput,
} from './manifest';
import type { ComparisonSettings } from './settings';
import { sha256Hex, utf8Bytes } from './sha256';

/** The engine of text comparisons with a profile. */
export const TEXT_PRECISION_ENGINE_NAME = 'kelvorin-text-precision';
export const TEXT_PRECISION_ENGINE_VERSION = '1';

export function textPrecisionEngine(
  matcherVersion: string,
  projectionVersion: string,
): DeterministicEngine {
  return {
    name: TEXT_PRECISION_ENGINE_NAME,
    version: TEXT_PRECISION_ENGINE_VERSION,
    components: { matcher: matcherVersion, projection: projectionVersion },
  };
}

export interface SideTexts {
  readonly base?: string;
  readonly left: string;
  readonly right: string;
}

/** The manifest inputs of a text comparison, in the order base, left, right. */
export function textManifestInputs(texts: SideTexts): ManifestInput[] {
  const inputs: ManifestInput[] = [];
  for (const side of INPUT_SIDES) {
    const text = texts[side];
    if (text === undefined) continue;
    const bytes = utf8Bytes(text);
    inputs.push({
      side,
      name: side,
      mediaType: 'text/plain',
      sizeBytes: bytes.length,
      modifiedAt: null,
      contentHash: sha256Hex(bytes),
    });
  }
  return inputs;
}

// What of a change is part of the result; ids, sessions, artifacts, times and review are not.
const LOGICAL_CHANGE_KEYS = [
  'schemaVersion',
  'kind',
  'locations',
  'summary',
  'beforeSummary',
  'afterSummary',
  'confidence',
  'uninspectedIssue',
  'details',
  'extensions',
] as const;

function isJsonObject(value: JsonValue): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function looksLikeChange(value: JsonObject): boolean {
  return (
    value.schemaVersion === 1 &&
    typeof value.kind === 'string' &&
    typeof value.sessionId === 'string' &&
    Object.hasOwn(value, 'locations') &&
    Object.hasOwn(value, 'review')
  );
}

/** Adds a member the way JSON.parse does, so a "__proto__" key stays an ordinary member. */
function setMember(object: JsonObject, key: string, value: JsonValue): void {
  Object.defineProperty(object, key, {
    value,
    enumerable: true,
    writable: true,
    configurable: true,
  });
}

function withoutKeys(value: JsonValue, dropped: readonly string[]): JsonValue {
  if (!isJsonObject(value)) return value;
  const kept: JsonObject = {};
  for (const [key, item] of Object.entries(value)) {
    if (!dropped.includes(key)) setMember(kept, key, item);
  }
  return kept;
}

function reduceLocations(locations: JsonValue): JsonValue {
  if (!isJsonObject(locations)) return locations;
  const reduced: JsonObject = {};
  for (const [side, list] of Object.entries(locations)) {
    const value = Array.isArray(list)
      ? list.map((location) => withoutKeys(location, ['artifactId', 'blockId']))
      : list;
    setMember(reduced, side, value);
  }
  return reduced;
}

/**
 * Reduces every change-like object inside a logical result to what the result consists of.
 * The input must already be plain JSON (a canonical copy).
 */
export function reduceLogicalResult(value: JsonValue): JsonValue {
  if (Array.isArray(value)) return value.map(reduceLogicalResult);
  if (!isJsonObject(value)) return value;
  const change = looksLikeChange(value);
  const reduced: JsonObject = {};
  for (const [key, item] of Object.entries(value)) {
    if (change && !(LOGICAL_CHANGE_KEYS as readonly string[]).includes(key)) continue;
    const next = change && key === 'locations' ? reduceLocations(item) : reduceLogicalResult(item);
    setMember(reduced, key, next);
  }
  return reduced;
}

export function logicalResultOfChanges(changes: readonly Change[]): JsonValue {
  return reduceLogicalResult(toJsonValue({ schemaVersion: 1, changes }));
}

export interface DeterministicManifestParts {
  readonly inputs: readonly { readonly side: InputSide; readonly contentHash: ContentHash }[];
  readonly settings: ComparisonSettings;
  readonly engine: DeterministicEngine;
  readonly logicalResult: JsonValue;
}

/** Builds and validates the manifest that a result hash is taken of. */
export function buildDeterministicManifest(
  parts: DeterministicManifestParts,
): DeterministicManifest {
  const inputs = [...parts.inputs]
    .sort((a, b) => INPUT_SIDES.indexOf(a.side) - INPUT_SIDES.indexOf(b.side))
    .map((input) => ({ side: input.side, contentHash: input.contentHash }));
  const manifest = canonicalCopy({
    schemaVersion: 1,
    inputs,
    settings: parts.settings,
    engine: {
      name: parts.engine.name,
      version: parts.engine.version,
      components: parts.engine.components,
    },
    logicalResult: reduceLogicalResult(toJsonValue(parts.logicalResult)),
  });
  return unwrap('DeterministicManifest', parseDeterministicManifest(manifest));
}

export function hashDeterministicManifest(manifest: DeterministicManifest): ContentHash {
  return sha256Hex(canonicalJson(manifest));
}

export type ResultHashRequest = {
  readonly texts: SideTexts;
  readonly settings: ComparisonSettings;
  readonly engine: DeterministicEngine;
} & (
  | { readonly changes: readonly Change[]; readonly logicalResult?: undefined }
  | { readonly logicalResult: JsonValue; readonly changes?: undefined }
);

/** The result hash of a text comparison: SHA-256 of the canonical deterministic manifest. */
export function computeResultHash(request: ResultHashRequest): ContentHash {
  const logicalResult =
    request.changes !== undefined
      ? logicalResultOfChanges(request.changes)
      : (request.logicalResult as JsonValue);
  const manifest = buildDeterministicManifest({
    inputs: textManifestInputs(request.texts),
    settings: request.settings,
    engine: request.engine,
    logicalResult,
  });
  return hashDeterministicManifest(manifest);
}

/** The settings hash of a profile: SHA-256 of the canonical JSON of its settings alone. */
export function computeSettingsHash(settings: ComparisonSettings): ContentHash {
  return sha256Hex(canonicalJson(settings));
}
