import { describe, expect, it } from 'vitest';
import { CanonicalJsonError, canonicalCopy, canonicalEqual, canonicalJson } from './canonicalJson';

function errorOf(run: () => unknown): CanonicalJsonError {
  try {
    run();
  } catch (error) {
    if (error instanceof CanonicalJsonError) return error;
    throw error;
  }
  throw new Error('expected a CanonicalJsonError');
}

describe('canonicalJson', () => {
  it('writes key a before key b with no spaces', () => {
    expect(canonicalJson({ b: 1, a: [true, null] })).toBe('{"a":[true,null],"b":1}');
  });

  it('sorts nested keys and writes numbers in their shortest round-trip form', () => {
    expect(canonicalJson({ z: { y: 0.7, x: -0 }, m: 'テ"\n', n: 1e21, o: 1.5e-7 })).toBe(
      '{"m":"テ\\"\\n","n":1e+21,"o":1.5e-7,"z":{"x":0,"y":0.7}}',
    );
  });

  it('sorts keys outside the Basic Multilingual Plane by UTF-16 code units, not code points', () => {
    // U+1F600 is stored as D83D DE00, which sorts before U+FF61 although its code point is larger.
    const value = { '\uff61': 1, '😀': 2, a: 3, é: 4 };
    expect(canonicalJson(value)).toBe('{"a":3,"é":4,"😀":2,"｡":1}');
  });

  it('escapes lone surrogates as standard JSON does', () => {
    expect(canonicalJson('\ud800x')).toBe('"\\ud800x"');
  });

  it.each([
    ['an infinite number', { a: [1, Infinity] }, '$.a[1]', 'number must be finite'],
    ['NaN', NaN, '$', 'number must be finite'],
    ['undefined', { a: undefined }, '$.a', 'undefined is not a JSON value'],
    ['a function', [() => 1], '$[0]', 'function is not a JSON value'],
    ['a symbol value', { s: Symbol('x') }, '$.s', 'symbol is not a JSON value'],
    ['a big integer', { 'not an id': 1n }, '$["not an id"]', 'bigint is not a JSON value'],
    ['a date', { at: new Date(0) }, '$.at', 'only plain JSON objects are supported'],
    ['a map', new Map(), '$', 'only plain JSON objects are supported'],
    [
      'a hole',
      { list: Object.assign(new Array<number>(3), { 0: 1, 2: 3 }) },
      '$.list[1]',
      'sparse array entries are not supported',
    ],
    [
      'an extra array property',
      Object.assign([1], { extra: true }),
      '$',
      'non-index array properties are not supported',
    ],
    ['a symbol key', { [Symbol('k')]: 1 }, '$', 'symbol keys are not supported'],
    [
      'an accessor',
      Object.defineProperty({}, '$ok', { get: () => 1, enumerable: true }),
      '$.$ok',
      'accessor properties are not supported',
    ],
    [
      'a non-enumerable property',
      Object.defineProperty({}, '_hidden', { value: 1, enumerable: false }),
      '$._hidden',
      'non-enumerable properties are not supported',
    ],
  ])('rejects %s with its path and reason', (_name, value, path, reason) => {
    const error = errorOf(() => canonicalJson(value));
    expect(error.path).toBe(path);
    expect(error.reason).toBe(reason);
    expect(error.message).toBe(`canonical JSON error at ${path}: ${reason}`);
  });

  it('rejects a cycle but accepts a value shared by two branches', () => {
    const shared = { v: 1 };
    expect(canonicalJson({ a: shared, b: [shared] })).toBe('{"a":{"v":1},"b":[{"v":1}]}');
    const cyclic: Record<string, unknown> = { list: [] };
    (cyclic.list as unknown[]).push(cyclic);
    const error = errorOf(() => canonicalJson(cyclic));
    expect(error.message).toBe(
      'canonical JSON error at $.list[0]: cyclic references are not supported',
    );
  });

  it('accepts objects without a prototype and keeps a __proto__ key as an ordinary member', () => {
    const bare = Object.create(null) as Record<string, unknown>;
    bare.b = 2;
    expect(canonicalJson(bare)).toBe('{"b":2}');
    const parsed: unknown = JSON.parse('{"__proto__":{"x":1},"a":1}');
    expect(canonicalJson(parsed)).toBe('{"__proto__":{"x":1},"a":1}');
    expect(canonicalCopy(parsed)).toEqual(parsed);
  });

  it('compares records by their canonical form', () => {
    expect(canonicalEqual({ a: 1, b: [2] }, { b: [2], a: 1 })).toBe(true);
    expect(canonicalEqual({ a: 1 }, { a: 1.0000001 })).toBe(false);
  });

  it('matches JSON.stringify of sorted data for random plain values', () => {
    const random = (depth: number, seed: { n: number }): unknown => {
      seed.n = (seed.n * 1103515245 + 12345) % 2147483648;
      const pick = seed.n % (depth > 2 ? 4 : 6);
      if (pick === 0) return seed.n / 1000;
      if (pick === 1) return String.fromCharCode(32 + (seed.n % 5000));
      if (pick === 2) return seed.n % 2 === 0;
      if (pick === 3) return null;
      if (pick === 4) return [random(depth + 1, seed), random(depth + 1, seed)];
      return {
        [`k${seed.n % 97}`]: random(depth + 1, seed),
        [`j${seed.n % 89}`]: random(depth + 1, seed),
      };
    };
    const sortedStringify = (value: unknown): string =>
      JSON.stringify(value, (_key, item: unknown) =>
        item !== null && typeof item === 'object' && !Array.isArray(item)
          ? Object.fromEntries(
              Object.entries(item).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)),
            )
          : item,
      );
    for (let n = 1; n <= 200; n += 1) {
      const value = random(0, { n });
      expect(canonicalJson(value)).toBe(sortedStringify(value));
    }
  });
});
