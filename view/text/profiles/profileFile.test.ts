import { describe, expect, it } from 'vitest';
import { builtInProfiles } from './builtInProfiles';
import { profileFileName, readProfileFile, writeProfileFile } from './profileFile';

const [smart, word] = builtInProfiles();

describe('profile file', () => {
  it('writes two-space JSON with a final newline and reads it back', () => {
    const text = writeProfileFile([smart!, word!]);
    expect(
      text.startsWith('{\n  "format": "kelvorin.comparison-profiles",\n  "schemaVersion": 1,'),
    ).toBe(true);
    expect(text.endsWith('}\n')).toBe(true);
    expect(readProfileFile(`\ufeff${text}`)).toEqual([smart, word]);
    expect([profileFileName(1), profileFileName(2)]).toEqual([
      'kelvorin-profile.json',
      'kelvorin-profiles.json',
    ]);
  });

  it('reads a single profile object', () => {
    expect(readProfileFile(JSON.stringify(word))).toEqual([word]);
  });

  it.each([
    ['{', 'JSON を読み取れません。ファイルの内容を確認してください。'],
    ['[]', 'プロファイル JSON の形式が正しくありません。'],
    ['{"schemaVersion":2}', 'このプロファイルの schema 版には対応していません（対応版: 1）。'],
    [
      '{"format":"kelvorin.comparison-profiles","schemaVersion":1,"profiles":[],"extra":1}',
      '未知のフィールドが含まれています。対応する版の JSON を使用してください。拡張情報は extensions 内に指定します。',
    ],
    [
      '{"format":"kelvorin.comparison-profiles","schemaVersion":1,"profiles":[]}',
      'プロファイルは 1〜100 件で指定してください。',
    ],
  ])('rejects %j', (text, message) => {
    expect(() => readProfileFile(text)).toThrow(message);
  });

  it('rejects unknown profile fields, repeated ids and oversized files', () => {
    expect(() => readProfileFile(JSON.stringify({ ...smart, colour: 'red' }))).toThrow(
      '未知のフィールドが含まれています。',
    );
    expect(() => writeProfileFile([smart!, smart!])).toThrow(
      'ファイル内のプロファイル ID が重複しています。元のファイルを確認してください。',
    );
    expect(() => readProfileFile(' '.repeat(2000001))).toThrow(
      'プロファイル JSON は 2 MB 以内にしてください。',
    );
  });

  it('shows the name message when a profile in the file has a blank name', () => {
    expect(() => readProfileFile(JSON.stringify({ ...smart, name: ' ' }))).toThrow(
      'プロファイル名を 1〜512 文字で入力してください。',
    );
  });
});
