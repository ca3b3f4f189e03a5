import { describe, expect, it } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import {
  canonicalJson,
  hasUnsafeInteger,
  normalizeStructured,
  PRECISION_WARNING,
  structuredFormatOf,
} from './normalizeStructured';
import { decideStructuredNotices, FALLBACK_TITLES, PRECISION_TITLE } from './structuredNotices';

const changed = (left: string, right: string) => {
  const { stats } = diffTextPlain(left, right, false);
  return stats.added + stats.removed + stats.modified;
};

describe('structured normalization', () => {
  it('gives no differences for keys b, a against a, b, and differences without it', () => {
    const left = '{"b": 1, "a": {"d": [3, {"y": 1, "x": 2}], "c": null}}';
    const right = '{"a": {"c": null, "d": [3, {"x": 2, "y": 1}]}, "b": 1}';
    const l = normalizeStructured(left, 'left.json');
    const r = normalizeStructured(right, 'right.JSON');
    expect(l.text).toBe(r.text);
    expect(changed(l.text, r.text)).toBe(0);
    expect(
      changed(
        JSON.stringify(JSON.parse(left), null, 2),
        JSON.stringify(JSON.parse(right), null, 2),
      ),
    ).toBeGreaterThan(0);
    expect(l.text).toBe(
      '{\n  "a": {\n    "c": null,\n    "d": [\n      3,\n      {\n        "x": 2,\n        "y": 1\n      }\n    ]\n  },\n  "b": 1\n}\n',
    );
  });

  it('sorts keys by code unit, integer-like keys included, and keeps a "__proto__" key as data', () => {
    expect(canonicalJson(JSON.parse('{"b":1,"10":2,"2":3,"B":4,"__proto__":5}'))).toBe(
      '{\n  "10": 2,\n  "2": 3,\n  "B": 4,\n  "__proto__": 5,\n  "b": 1\n}',
    );
    expect(canonicalJson(JSON.parse('{"e":[],"o":{}}'))).toBe('{\n  "e": [],\n  "o": {}\n}');
  });

  it.each([
    ['{"id": 9007199254740993}', true],
    ['{"id": -9007199254740993}', true],
    ['{"id": 9007199254740991}', false],
    ['{"id": 9007199254740993.5}', false],
    ['{"id": 12345678901234567e2}', false],
    ['{"id": "9007199254740993"}', false],
    ['{"s": "a \\" 9007199254740993"}', false],
    ['[1e9007199254740993]', false],
  ])('warns of %s losing precision: %s', (text, warns) => {
    expect(hasUnsafeInteger(text)).toBe(warns);
    expect(normalizeStructured(text, 'a.json').precisionWarning).toBe(
      warns ? PRECISION_WARNING : null,
    );
  });

  it('writes YAML back with sorted keys, two-space indentation and no line limit', () => {
    const long = 'x'.repeat(120);
    const side = normalizeStructured(`b:\n    z: 1\n    y: [1, 2]\na: ${long}\n`, 'c.yml');
    expect(side.ok).toBe(true);
    expect(side.text).toBe(`a: ${long}\nb:\n  y:\n    - 1\n    - 2\n  z: 1\n`);
  });

  it('keeps a side it cannot parse, with the parser message', () => {
    const side = normalizeStructured('{"a": ', 'bad.json');
    expect(side).toMatchObject({ text: '{"a": ', ok: false });
    expect(side.error).not.toBe('');
    expect(normalizeStructured('a: [1\n', 'bad.yaml').ok).toBe(false);
  });

  it('never touches a file that is not named as JSON or YAML, and blanks a blank one', () => {
    expect(normalizeStructured('{"b":1,"a":2}', 'data.txt').text).toBe('{"b":1,"a":2}');
    expect(structuredFormatOf('data.txt')).toBeNull();
    expect(structuredFormatOf('x.YAML')).toBe('yaml');
    expect(normalizeStructured('  \n', 'a.json').text).toBe('');
  });
});

describe('structured warnings', () => {
  const bad = normalizeStructured('{', 'l.json');
  const good = normalizeStructured('{"a": 9007199254740993}', 'r.json');

  it('warns of a malformed left side once per distinct error, and of precision once', () => {
    const first = decideStructuredNotices(
      { left: bad, right: good },
      { left: null, right: null },
      null,
    );
    expect(first.notices.map((n) => n.title)).toEqual([FALLBACK_TITLES.left, PRECISION_TITLE]);
    expect(first.notices[0]!.description).toBe(bad.error);
    const again = decideStructuredNotices(
      { left: bad, right: good },
      first.errors,
      first.precision,
    );
    expect(again.notices).toEqual([]);
    expect(again.errors).toBe(first.errors);
    const other = normalizeStructured('{"x"', 'l.json');
    expect(
      decideStructuredNotices({ left: other, right: good }, first.errors, first.precision).notices,
    ).toHaveLength(1);
  });
});
