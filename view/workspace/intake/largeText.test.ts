import { describe, expect, it } from 'vitest';
import {
  isLargeText,
  LARGE_TEXT_CHARACTERS,
  lineCount,
  openingLines,
  textAfterPaste,
} from './largeText';

describe('long texts in the intake', () => {
  it('switches to the opening lines only above the limit', () => {
    expect(isLargeText('a'.repeat(LARGE_TEXT_CHARACTERS))).toBe(false);
    expect(isLargeText('a'.repeat(LARGE_TEXT_CHARACTERS + 1))).toBe(true);
  });

  it.each([
    ['', 0],
    ['a', 1],
    ['a\n', 1],
    ['a\nb', 2],
    ['\n\n', 2],
  ])('counts the lines of %j as %i', (text, count) => {
    expect(lineCount(text)).toBe(count);
  });

  it('shows at most 200 whole lines, and cuts one endless line at 20,000 characters', () => {
    const lines = Array.from({ length: 500 }, (_, i) => `行 ${i}\n`).join('');
    const shown = openingLines(lines);
    expect(shown.split('\n')).toHaveLength(201);
    expect(shown.endsWith('行 199\n')).toBe(true);
    expect(openingLines('x'.repeat(50_000))).toHaveLength(20_000);
    expect(openingLines('short')).toBe('short');
  });

  it('replaces the selection with the pasted text', () => {
    expect(textAfterPaste('abcdef', 2, 4, 'XY')).toBe('abXYef');
    expect(textAfterPaste('', 0, 0, 'new')).toBe('new');
  });
});
