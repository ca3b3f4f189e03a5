import { describe, expect, it } from 'vitest';
import { lexicalTokens } from './lexicalTokens';
import { TextTokenizationLimitError } from './precisionErrors';

const brief = (text: string) => lexicalTokens(text).map((token) => `${token.kind}:${token.text}`);

describe('lexicalTokens', () => {
  it('splits Japanese prose into one token per script run', () => {
    expect(brief('今日は晴れ')).toEqual(['cjk:今日', 'cjk:は', 'cjk:晴', 'cjk:れ']);
    expect(brief('カタカナとひらがな、漢字。')).toEqual([
      'cjk:カタカナ',
      'cjk:とひらがな',
      'other:、',
      'cjk:漢字',
      'other:。',
    ]);
  });

  it.each([
    [
      'foo_bar 42\tx',
      ['word:foo_bar', 'horizontalWhitespace: ', 'word:42', 'horizontalWhitespace:\t', 'word:x'],
    ],
    ['a\r\n\nb', ['word:a', 'lineBreak:\r\n', 'lineBreak:\n', 'word:b']],
    ['(x)+=', ['other:(', 'word:x', 'other:)', 'other:+', 'other:=']],
    ['1\u20e3a', ['other:1\u20e3', 'word:a']],
    ['e\u0301t\u00e9 \ufeff', ['word:e\u0301t\u00e9', 'horizontalWhitespace: \ufeff']],
    ['👍🏽👍', ['other:👍🏽', 'other:👍']],
    ['한국어 ㄱ', ['cjk:한국어', 'horizontalWhitespace: ', 'cjk:ㄱ']],
  ])('classes and merges the clusters of %j', (text, expected) => {
    expect(brief(text)).toEqual(expected);
  });

  it('records offsets and grapheme counts', () => {
    expect(lexicalTokens('ab\u0301 c')).toEqual([
      { kind: 'word', text: 'ab\u0301', startOffset: 0, endOffset: 3, graphemeCount: 2 },
      { kind: 'horizontalWhitespace', text: ' ', startOffset: 3, endOffset: 4, graphemeCount: 1 },
      { kind: 'word', text: 'c', startOffset: 4, endOffset: 5, graphemeCount: 1 },
    ]);
  });

  it('stops at the token limit', () => {
    expect(() => lexicalTokens('a b c', 4)).toThrow(
      new TextTokenizationLimitError('lexicalTokens', 5, 4),
    );
  });
});
