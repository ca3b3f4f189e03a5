import { describe, expect, it } from 'vitest';
import { createDefaultWorkspace } from './comparisonWorkspace';
import { addTab, createSessionTabs } from './sessionTabs';
import { distinctNames, shownTabLabels } from './tabLabels';

describe('the names the tab bar shows', () => {
  it.each([
    ['unique names stay as they are', ['a.c', 'lib/b.c', 'x'], ['a.c', 'lib/b.c', 'x']],
    [
      'the same file name in two folders',
      ['app/src/a.c', 'app/test/a.c'],
      ['…/src/a.c', '…/test/a.c'],
    ],
    ['nothing left to cut', ['src/a.c', 'test/a.c'], ['src/a.c', 'test/a.c']],
    [
      'only as many folders as tell them apart',
      ['p/src/m1/h.c', 'p/src/m2/h.c', 'q.c'],
      ['…/m1/h.c', '…/m2/h.c', 'q.c'],
    ],
    ['equal names stay equal', ['src/a.c', 'src/a.c'], ['src/a.c', 'src/a.c']],
    ['a bare name beside a path of the same file name', ['a.c', 'x/src/a.c'], ['a.c', '…/src/a.c']],
    ['texts without folders', ['新しい比較 1', 'フォルダ比較'], ['新しい比較 1', 'フォルダ比較']],
  ])('%s', (_, names, shown) => {
    expect(distinctNames(names)).toEqual(shown);
  });
});

describe('tab labels beside each other', () => {
  const files = (l: string, r: string) =>
    ({
      leftFile: { content: 'x', filename: l },
      rightFile: { content: 'y', filename: r },
    }) as const;
  it('lead with the side that tells them apart', () => {
    let state = createSessionTabs('t0');
    const ids: string[] = [];
    for (const [l, r] of [
      ['a.c', 'b.c'],
      ['a.c', 'c.c'],
      ['app/src/x.h', 'y.h'],
      ['app/test/x.h', 'y.h'],
    ] as const) {
      const id = `t${ids.length + 1}`;
      state = addTab(state, id, { ...createDefaultWorkspace(), ...files(l, r) });
      ids.push(id);
    }
    const shown = shownTabLabels(state);
    expect(ids.map((id) => shown.get(id))).toEqual([
      '… ↔ b.c',
      '… ↔ c.c',
      '…/src/x.h ↔ y.h',
      '…/test/x.h ↔ y.h',
    ]);
  });
});
