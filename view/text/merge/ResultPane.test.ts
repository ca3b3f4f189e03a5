import { describe, expect, it } from 'vitest';
import { displayLines, editedKeepingBreaks, markerBlockCount } from './ResultPane';

describe('a hand edit of the merged text', () => {
  it.each<[string, string, string, string]>([
    ['CR LF, a line changed', 'a\r\nb\r\n', 'a\nB\n', 'a\r\nB\r\n'],
    ['CR LF, a line added', 'a\r\nb\r\n', 'a\nnew\nb\n', 'a\r\nnew\r\nb\r\n'],
    ['mixed, the edited line keeps its own', 'a\r\nb\nc\r\n', 'a\nB\nc\n', 'a\r\nB\nc\r\n'],
    [
      'mixed, a new line takes the one before',
      'a\nb\r\nc\n',
      'a\nb\nnew\nc\n',
      'a\nb\r\nnew\r\nc\n',
    ],
    ['a lone CR line', 'x\ry\n', 'x\nY\n', 'x\rY\n'],
    ['the final break removed', 'a\r\nb\r\n', 'a\nb', 'a\r\nb'],
    ['a final break added', 'a\r\nb', 'a\nb\n', 'a\r\nb\r\n'],
    ['LF only is left as the text area gives it', 'a\nb\n', 'a\nc\n', 'a\nc\n'],
    ['everything removed', 'a\r\n', '', ''],
  ])('%s', (_name, before, edited, kept) => {
    expect(editedKeepingBreaks(edited, before)).toBe(kept);
  });
});

describe('the merged text on screen', () => {
  it('splits at every break without a line after the final one, and counts marker blocks', () => {
    expect(displayLines('a\r\nb\rc\n')).toEqual(['a', 'b', 'c']);
    expect(displayLines('a\nb')).toEqual(['a', 'b']);
    expect(displayLines('')).toEqual([]);
    expect(markerBlockCount('<<<<<<< 左\r\nx\r\n=======\r\ny\r\n>>>>>>> 右\r\n<<<<<<< 左\n')).toBe(
      2,
    );
  });
});
