import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import { normalizeStructured, structuredFormatOf } from './normalizeStructured';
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
    const json = (text: string) => normalizeStructured(text, 'a.json').text;
    expect(json('{"b":1,"10":2,"2":3,"B":4,"__proto__":5}')).toBe(
      '{\n  "10": 2,\n  "2": 3,\n  "B": 4,\n  "__proto__": 5,\n  "b": 1\n}\n',
    );
    expect(json('{"e":[],"o":{}}')).toBe('{\n  "e": [],\n  "o": {}\n}\n');
    expect(json('{"s":"\\u00e9\\/","t":true}')).toBe('{\n  "s": "é/",\n  "t": true\n}\n');
  });

  it.each<[string, string | null]>([
    [
      '{"id": 9007199254740993}',
      '読み込むと表記が変わる数値: 9007199254740993（元の表記のまま比較します）',
    ],
    ['{"id": 9007199254740991}', null],
    ['{"id": "9007199254740993"}', null],
    ['{"s": "a \\" 9007199254740993"}', null],
    ['{"a": 1, "a": 2}', '重複したキー: a (2 回)'],
    ['{"n": 1e400}', '倍精度の範囲を超える数値: 1e400（元の表記のまま比較します）'],
    [
      '[-0, 1E2, 1.0, 0.5, 1e-400]',
      '読み込むと表記が変わる数値: -0、1E2、1.0、1e-400（元の表記のまま比較します）',
    ],
    ['{"x": {"k": 1, "k": 2, "k": 3}, "y": [{"k": 0, "k": 0}]}', '重複したキー: k (3 回)'],
  ])('warns of what reading %s would change or hide', (text, warning) => {
    expect(normalizeStructured(text, 'a.json').precisionWarning).toBe(warning);
  });

  it.each<[string, string]>([
    ['{"a":1,"a":2}', '{"a":2}'],
    ['{"n":1e400}', '{"n":null}'],
    ['{"n":9007199254740993}', '{"n":9007199254740992}'],
    ['{"n":1.0000000000000001}', '{"n":1}'],
    ['{"n":-0}', '{"n":0}'],
  ])('shows %s against %s as a difference', (left, right) => {
    const l = normalizeStructured(left, 'l.json');
    const r = normalizeStructured(right, 'r.json');
    expect(changed(l.text, r.text)).toBeGreaterThan(0);
    expect(l.precisionWarning).not.toBeNull();
  });

  it.each<[string, string]>([
    ['n: 9007199254740993\n', 'n: 9007199254740992\n'],
    ['n: 1.0000000000000001\n', 'n: 1\n'],
    ['n: -0\n', 'n: 0\n'],
    ['n: 1e400\n', 'n: .inf\n'],
  ])('shows YAML %j against %j as a difference', (left, right) => {
    expect(
      changed(normalizeStructured(left, 'l.yaml').text, normalizeStructured(right, 'r.yaml').text),
    ).toBeGreaterThan(0);
  });

  it('warns of YAML numbers its reading would change and keeps them as written', () => {
    const side = normalizeStructured('b: 9007199254740993\na: [1.50, 2]\nc: .inf\n', 'x.yml');
    expect(side.text).toBe('a:\n  - 1.50\n  - 2\nb: 9007199254740993\nc: .inf\n');
    expect(side.precisionWarning).toBe(
      '読み込むと表記が変わる数値: 9007199254740993、1.50（元の表記のまま比較します）',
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
    expect(first.notices[1]!.description).toBe(
      '右ファイル: 読み込むと表記が変わる数値: 9007199254740993（元の表記のまま比較します）',
    );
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

// Python's reader keeps big integers exactly and the last of repeated keys:
// read by it, the canonical text must hold the same data as the original, so
// the key-sorted form never changes a value (a double-precision rewrite
// would turn 9007199254740993 into ...992), and repeated keys stay visible.
describe('canonical JSON read back by Python json', () => {
  const inputs = [
    '{"a":1,"a":2}',
    '{"n":1e400,"m":-1e400}',
    '{"n":9007199254740993,"m":-9007199254740993}',
    '{"z":-0,"y":-0.0,"x":1E2,"w":1.0000000000000001,"v":12345678901234567890123}',
    '{"b":{"k":[1,{"k":2,"k":3}],"a":"\\u00e9\\n"},"a":[true,false,null]}',
    '[1e-400, 0.1, 5e-324, 1.7976931348623157e308]',
  ];

  it('holds the same data as the original for every input', () => {
    const canonical = inputs.map((text) => normalizeStructured(text, 'x.json').text);
    const script = [
      'import json, sys',
      'pairs = json.load(sys.stdin)',
      'print(json.dumps([json.loads(a) == json.loads(b) for a, b in pairs]))',
    ].join('\n');
    const answer = execFileSync('python3', ['-c', script], {
      input: JSON.stringify(inputs.map((text, i) => [text, canonical[i]])),
      encoding: 'utf8',
    });
    expect(JSON.parse(answer)).toEqual(inputs.map(() => true));
  });

  it('keeps apart what Python tells apart', () => {
    const pairs: [string, string][] = [
      ['{"n":9007199254740993}', '{"n":9007199254740992}'],
      ['{"n":1e400}', '{"n":null}'],
      ['{"a":1,"a":2}', '{"a":1}'],
    ];
    const script = [
      'import json, sys',
      'print(json.dumps([json.loads(a) != json.loads(b) for a, b in json.load(sys.stdin)]))',
    ].join('\n');
    const python = JSON.parse(
      execFileSync('python3', ['-c', script], { input: JSON.stringify(pairs), encoding: 'utf8' }),
    ) as boolean[];
    expect(python).toEqual([true, true, true]);
    for (const [left, right] of pairs) {
      expect(
        normalizeStructured(left, 'l.json').text === normalizeStructured(right, 'r.json').text,
      ).toBe(false);
    }
  });
});
