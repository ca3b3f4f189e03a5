import { describe, expect, it } from 'vitest';
import { diffTextPlain } from './plainDiff';
import { diffTextWithProfile } from './profileDiff';
import { BUILT_IN_SMART_ID, builtInProfile } from './profiles/builtInProfiles';
import type { MovedBlock } from './textDiffTypes';

const fn = (name: string, indent = '') => [
  `${indent}function ${name}(items) {`,
  `${indent}  const total = items.length;`,
  '',
  `${indent}  return total * 2;`,
  `${indent}}`,
];
const filler = (from: number, count: number) =>
  Array.from({ length: count }, (_, i) => `line ${from + i} stays where it is`);
const text = (lines: readonly string[], eol = '\n') => `${lines.join(eol)}${eol}`;

/** Blocks as [kind, left first, left last, right first, right last]. */
type Expected = [MovedBlock['kind'], number, number, number, number][];

const cases: [name: string, left: string[], right: string[], ignoreWs: boolean, Expected][] = [
  [
    'a function moved down',
    [...fn('alpha'), ...filler(0, 10)],
    [...filler(0, 10), ...fn('alpha')],
    false,
    [['moved', 1, 5, 11, 15]],
  ],
  [
    'a function moved up',
    [...filler(0, 10), ...fn('alpha')],
    [...fn('alpha'), ...filler(0, 10)],
    false,
    [['moved', 11, 15, 1, 5]],
  ],
  [
    'moved and one line edited inside',
    [...fn('alpha'), 'const a = 1;', 'const b = 2;', ...filler(0, 10)],
    [
      ...filler(0, 10),
      ...fn('alpha').map((line, i) => (i === 1 ? '  const total = items.size;' : line)),
      'const a = 1;',
      'const b = 2;',
    ],
    false,
    [['movedChanged', 1, 7, 11, 17]],
  ],
  [
    'two blocks moved to two places',
    [...fn('alpha'), ...fn('beta'), ...filler(0, 20)],
    [...filler(0, 10), ...fn('beta'), ...filler(10, 10), ...fn('alpha')],
    false,
    [
      ['moved', 1, 5, 26, 30],
      ['moved', 6, 10, 11, 15],
    ],
  ],
  [
    'one removal found twice: the first copy is the move, the second an addition',
    [...fn('alpha'), ...filler(0, 20)],
    [...filler(0, 10), ...fn('alpha'), ...filler(10, 10), ...fn('alpha')],
    false,
    [['moved', 1, 5, 11, 15]],
  ],
  [
    'duplicated: the original kept, a copy added (nothing removed)',
    [...fn('alpha'), ...filler(0, 10)],
    [...fn('alpha'), ...filler(0, 10), ...fn('alpha')],
    false,
    [],
  ],
  [
    'two short lines moved are below the threshold',
    ['x = 1', 'y = 2', ...filler(0, 10)],
    [...filler(0, 10), 'x = 1', 'y = 2'],
    false,
    [],
  ],
  [
    'one line of at least 40 non-space characters is enough',
    ['const configuration = loadConfiguration(environmentName);', ...filler(0, 10)],
    [...filler(0, 10), 'const configuration = loadConfiguration(environmentName);'],
    false,
    [['moved', 1, 1, 11, 11]],
  ],
  [
    'reindented and moved, whitespace ignored: a move',
    [...fn('alpha'), ...filler(0, 10)],
    [...filler(0, 10), ...fn('alpha', '    ')],
    true,
    [['moved', 1, 5, 11, 15]],
  ],
  [
    'reindented and moved, whitespace compared: not a move',
    [...fn('alpha'), ...filler(0, 10)],
    [...filler(0, 10), ...fn('alpha', '    ')],
    false,
    [],
  ],
  [
    'a changed block in its own place is not a move',
    ['a', ...fn('alpha'), 'b'],
    ['a', ...fn('alpha', '\t'), 'b'],
    false,
    [],
  ],
];

const summary = (blocks: readonly MovedBlock[] | undefined) =>
  (blocks ?? []).map((b) => [b.kind, b.leftStart, b.leftEnd, b.rightStart, b.rightEnd]);

describe('moved blocks', () => {
  it.each(cases)('%s', (_name, left, right, ignoreWs, expected) => {
    const result = diffTextPlain(text(left), text(right), ignoreWs, { detectMoves: true });
    expect(summary(result.movedBlocks)).toEqual(expected);
  });

  it('matches a CRLF text against an LF one', () => {
    const left = text([...fn('alpha'), ...filler(0, 10)], '\r\n');
    const right = text([...filler(0, 10), ...fn('alpha')]);
    const result = diffTextPlain(left, right, false, { detectMoves: true });
    expect(summary(result.movedBlocks)).toEqual([['moved', 1, 5, 11, 15]]);
  });

  it('counts the equal lines of a moved-and-changed block', () => {
    const [, left, right] = cases[2] as (typeof cases)[number];
    const result = diffTextPlain(text(left), text(right), false, { detectMoves: true });
    expect(result.movedBlocks?.[0]?.equalLines).toBe(6);
  });

  it('is not looked for unless asked, and the rows do not change', () => {
    const [, left, right] = cases[0] as (typeof cases)[number];
    const plain = diffTextPlain(text(left), text(right), false);
    const moved = diffTextPlain(text(left), text(right), false, { detectMoves: true });
    expect(plain.movedBlocks).toBeUndefined();
    expect(moved.lines).toEqual(plain.lines);
  });

  it('gives the same blocks on every run', () => {
    const left = Array.from({ length: 400 }, (_, i) => `entry ${i % 50} ${Math.floor(i / 7)}`);
    const right = [...left.slice(200), ...left.slice(0, 200)];
    const once = diffTextPlain(text(left), text(right), false, { detectMoves: true });
    const again = diffTextPlain(text(left), text(right), false, { detectMoves: true });
    expect(once.movedBlocks).toEqual(again.movedBlocks);
    expect(once.movedBlocks?.length).toBeGreaterThan(0);
  });
});

describe('moved blocks in a profile run', () => {
  const left = text([...fn('alpha'), ...filler(0, 10)]);
  const right = text([...filler(0, 10), ...fn('alpha', '  ')]);
  const run = (whitespace: 'none' | 'all') => {
    const smart = builtInProfile(BUILT_IN_SMART_ID)!;
    const profile = {
      ...smart,
      settings: { ...smart.settings, ignore: { ...smart.settings.ignore, whitespace } },
    };
    return diffTextWithProfile(left, right, profile, { detectMoves: true }).movedBlocks;
  };

  it('matches lines by the profile’s projection: reindented is moved when whitespace is ignored', () => {
    expect(summary(run('all'))).toEqual([['moved', 1, 5, 11, 15]]);
  });

  it('and not when the profile compares whitespace', () => {
    expect(summary(run('none'))).toEqual([]);
  });
});
