import { describe, expect, it } from 'vitest';
import {
  MAIN_THREAD_MAX_CODE_UNITS,
  runsOnMainThread,
  type TextDiffRequest,
} from './textDiffEngine';

const request = (edited: boolean, length = 10): TextDiffRequest => ({
  leftText: 'a'.repeat(length),
  rightText: '',
  ignoreWhitespace: false,
  profile: null,
  runCounter: 0,
  ...(edited ? { edited: true } : {}),
});

describe('where a text diff runs', () => {
  it.each([
    ['the first result of a small pair', request(false), true, true],
    ['a later input change', request(false), false, false],
    ['a later result after an edit in the diff', request(true), false, true],
    [
      'an edit of a pair past the limit',
      request(true, MAIN_THREAD_MAX_CODE_UNITS + 1),
      false,
      false,
    ],
  ])('%s', (_, r, first, here) => {
    expect(runsOnMainThread(r, first)).toBe(here);
  });
});
