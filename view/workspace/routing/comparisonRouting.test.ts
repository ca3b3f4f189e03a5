import { describe, expect, it } from 'vitest';
import {
  createDefaultWorkspace,
  type ComparisonWorkspace,
  type InputFile,
} from '../model/comparisonWorkspace';
import { DIFF_ROUTES, routeComparison, textDiffInputs } from './comparisonRouting';

const file = (filename: string, content = 'x'): InputFile => ({ content, filename });
const pair = (left: InputFile, right: InputFile, over: Partial<ComparisonWorkspace> = {}) => ({
  ...createDefaultWorkspace(),
  leftFile: left,
  rightFile: right,
  inputStage: 'results' as const,
  ...over,
});
const native = (name: string): InputFile => ({
  content: '',
  filename: name,
  nativeSource: { sourceId: `source-${name}`, filename: name, size: 1, modifiedMs: null },
});

describe('routing a pair in mode diff', () => {
  it('keeps its rows in one table, the text diff last', () => {
    expect(DIFF_ROUTES.map((row) => row.id)).toEqual([
      'patch',
      'one-native',
      'native',
      'image',
      'excel',
      'media',
      'one-named',
      'mismatch',
      'text',
    ]);
  });

  it.each<[string, ComparisonWorkspace, unknown]>([
    ['two texts', pair(file('a.txt'), file('b.md')), { view: 'text-diff' }],
    [
      'one native side',
      pair(native('big.log'), file('b.txt')),
      {
        view: 'message',
        title: '左右を同じ読込方式に揃えてください',
        hint: '大容量テキストは左右とも「大容量テキスト（Vantor）」から選択してください。',
      },
    ],
    [
      'an image beside an unnamed text',
      pair(file('a.png', 'data:image/png;base64,'), file('', 'typed')),
      {
        view: 'message',
        title: 'もう片方のファイルを選択してください',
        hint: '右に画像を読み込むと比較できます。',
      },
    ],
    [
      'an audio and a video file',
      pair(file('a.mp3', 'blob:1'), file('b.mp4', 'blob:2')),
      {
        view: 'message',
        title: '左右のファイル形式が揃っていません。',
        hint: '変更前は音声、変更後は動画です。同じ種類のファイル同士を比較してください。',
      },
    ],
  ])('sends %s to the right view', (_name, workspace, route) => {
    expect(routeComparison(workspace)).toEqual(route);
  });

  it('says plainly which views this build does not have, instead of comparing', () => {
    const images = routeComparison(pair(file('a.png'), file('b.gif')));
    expect(images).toMatchObject({
      view: 'message',
      title: '画像の比較はこの版ではまだ利用できません。',
    });
    expect(routeComparison(pair(native('a.log'), native('b.log'))).view).toBe('message');
  });

  it('answers the merge mode for native and non-text pairs with their messages', () => {
    expect(routeComparison(pair(native('a'), native('b'), { mainTab: 'merge' }))).toMatchObject({
      title: 'Vantor比較のマージはまだ利用できません。',
    });
    expect(routeComparison(pair(file('a.png'), file('b.png'), { mainTab: 'merge' }))).toMatchObject(
      {
        title: 'テキスト以外のペアはマージ対象外です。',
      },
    );
  });
});

describe('what the text diff worker receives', () => {
  it('gets both texts of a text pair with the whitespace flag and the profile', () => {
    expect(
      textDiffInputs(pair(file('a.txt', 'A'), file('b.txt', 'B'), { ignoreWhitespace: true })),
    ).toEqual({
      leftText: 'A',
      rightText: 'B',
      ignoreWhitespace: true,
      profile: null,
    });
  });

  it.each([
    ['a non-text pair', pair(file('a.png', 'data:'), file('b.png', 'data:'))],
    ['a patch pair', pair(file('fix.patch', 'diff'), file('', ''))],
    ['a native pair', pair(native('a.log'), native('b.log'))],
  ])('gets empty texts for %s', (_name, workspace) => {
    expect(textDiffInputs(workspace)).toMatchObject({ leftText: '', rightText: '' });
  });
});
