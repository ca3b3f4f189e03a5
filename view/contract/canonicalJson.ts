/**
 * Canonical JSON: the one serialisation used to hash records and to compare them for equality.
 * Keys are sorted by UTF-16 code units, there is no whitespace, and anything that would not
 * survive a JSON round trip unchanged is an error rather than silently dropped.
 */

export type CanonicalPathSegment = string | number;

const IDENTIFIER_KEY = /^[A-Za-z_$][A-Za-z0-9_$]*$/;

export function formatCanonicalPath(segments: readonly CanonicalPathSegment[]): string {
  let path = '$';
  for (const segment of segments) {
    if (typeof segment === 'number') path += `[${segment}]`;
    else if (IDENTIFIER_KEY.test(segment)) path += `.${segment}`;
    else path += `[${JSON.stringify(segment)}]`;
  }
  return path;
}

export class CanonicalJsonError extends Error {
  override readonly name = 'CanonicalJsonError';
  readonly path: string;
  constructor(
    readonly segments: readonly CanonicalPathSegment[],
    readonly reason: string,
  ) {
    const path = formatCanonicalPath(segments);
    super(`canonical JSON error at ${path}: ${reason}`);
    this.path = path;
  }
}

function isPlainObject(value: object): boolean {
  const prototype: unknown = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

const ARRAY_INDEX = /^(?:0|[1-9][0-9]*)$/;

/** Reads one own property, refusing the forms that JSON cannot carry. */
function ownDataValue(
  holder: object,
  key: string,
  segments: CanonicalPathSegment[],
  segment: CanonicalPathSegment,
): unknown {
  const descriptor = Object.getOwnPropertyDescriptor(holder, key);
  if (descriptor === undefined) {
    throw new CanonicalJsonError([...segments, segment], 'sparse array entries are not supported');
  }
  if (!('value' in descriptor)) {
    throw new CanonicalJsonError([...segments, segment], 'accessor properties are not supported');
  }
  if (descriptor.enumerable !== true) {
    throw new CanonicalJsonError(
      [...segments, segment],
      'non-enumerable properties are not supported',
    );
  }
  return descriptor.value;
}

function write(value: unknown, segments: CanonicalPathSegment[], ancestors: Set<object>): string {
  if (value === null) return 'null';
  switch (typeof value) {
    case 'boolean':
    case 'string':
      return JSON.stringify(value);
    case 'number':
      if (!Number.isFinite(value)) throw new CanonicalJsonError(segments, 'number must be finite');
      // JSON.stringify writes the shortest round-trip form and turns -0 into 0.
      return JSON.stringify(value);
    case 'object':
      break;
    default:
      throw new CanonicalJsonError(segments, `${typeof value} is not a JSON value`);
  }
  if (ancestors.has(value))
    throw new CanonicalJsonError(segments, 'cyclic references are not supported');
  ancestors.add(value);
  try {
    return Array.isArray(value)
      ? writeArray(value, segments, ancestors)
      : writeObject(value, segments, ancestors);
  } finally {
    ancestors.delete(value);
  }
}

function writeArray(
  array: unknown[],
  segments: CanonicalPathSegment[],
  ancestors: Set<object>,
): string {
  for (const key of Reflect.ownKeys(array)) {
    if (typeof key === 'symbol')
      throw new CanonicalJsonError(segments, 'symbol keys are not supported');
    if (key === 'length') continue;
    if (!ARRAY_INDEX.test(key) || Number(key) >= array.length) {
      throw new CanonicalJsonError(segments, 'non-index array properties are not supported');
    }
  }
  const items: string[] = [];
  for (let index = 0; index < array.length; index += 1) {
    const item = ownDataValue(array, String(index), segments, index);
    items.push(write(item, [...segments, index], ancestors));
  }
  return `[${items.join(',')}]`;
}

function writeObject(
  object: object,
  segments: CanonicalPathSegment[],
  ancestors: Set<object>,
): string {
  if (!isPlainObject(object)) {
    throw new CanonicalJsonError(segments, 'only plain JSON objects are supported');
  }
  const keys: string[] = [];
  for (const key of Reflect.ownKeys(object)) {
    if (typeof key === 'symbol')
      throw new CanonicalJsonError(segments, 'symbol keys are not supported');
    keys.push(key);
  }
  // The default sort compares UTF-16 code units, which is the order the hashes are defined by.
  keys.sort();
  const members: string[] = [];
  for (const key of keys) {
    const member = ownDataValue(object, key, segments, key);
    members.push(`${JSON.stringify(key)}:${write(member, [...segments, key], ancestors)}`);
  }
  return `{${members.join(',')}}`;
}

export function canonicalJson(value: unknown): string {
  return write(value, [], new Set());
}

/** A deep copy made by writing canonical JSON and reading it back. */
export function canonicalCopy<T>(value: T): T {
  return JSON.parse(canonicalJson(value)) as T;
}

export function canonicalEqual(a: unknown, b: unknown): boolean {
  return canonicalJson(a) === canonicalJson(b);
}
