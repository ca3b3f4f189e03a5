import { describe, expect, it } from 'vitest';
import {
  EDIT_MAIN_THREAD_MAX_CODE_UNITS,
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
    ['an edited pair of 10,000 lines', request(true, MAIN_THREAD_MAX_CODE_UNITS + 1), false, true],
    [
      'an edited pair past its limit',
      request(true, EDIT_MAIN_THREAD_MAX_CODE_UNITS + 1),
      false,
      false,
    ],
    [
      'a first result past the first limit',
      request(false, MAIN_THREAD_MAX_CODE_UNITS + 1),
      true,
      false,
    ],
  ])('%s', (_, r, first, here) => {
    expect(runsOnMainThread(r, first)).toBe(here);
  });
});
