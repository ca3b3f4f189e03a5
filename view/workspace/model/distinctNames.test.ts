import { describe, expect, it } from 'vitest';
import { distinctNames } from './tabLabels';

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
