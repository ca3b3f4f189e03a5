import { describe, expect, it } from 'vitest';
import {
  createDefaultWorkspace,
  type ComparisonWorkspace,
  type InputFile,
} from '../model/comparisonWorkspace';
import type { RouteMessageText } from './messageKind';
import { COMPARISON_KINDS, kindOf } from './registry';
import { textDiffRequest } from './textDiffJob';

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

/** The message a message entry shows for the workspace, or null for a real view. */
function messageOf(workspace: ComparisonWorkspace): RouteMessageText | null {
  const kind = kindOf(workspace) as { message?: (w: ComparisonWorkspace) => RouteMessageText };
  return kind.message ? kind.message(workspace) : null;
}

describe('the kinds of comparison', () => {
  it('are tried in one table per mode, the text diff last in mode diff', () => {
    const ids = (mode: string) =>
      COMPARISON_KINDS.filter((k) => k.modes.includes(mode as never)).map((k) => k.id);
    expect(ids('diff')).toEqual([
      'patch',
      'one-native',
      'native',
      'image',
      'excel',
      'media',
      'one-named',
      'mismatch',
      'markdown',
      'structured',
      'pdf',
      'text',
    ]);
    expect(ids('merge')).toEqual(['merge-native', 'merge-non-text', 'merge']);
    expect(ids('folder')).toEqual(['folder']);
    expect(ids('git')).toEqual(['git']);
  });

  it.each<[string, ComparisonWorkspace, string, RouteMessageText | null]>([
    ['two texts', pair(file('a.txt'), file('b.md')), 'text', null],
    [
      'one native side',
      pair(native('big.log'), file('b.txt')),
      'one-native',
      {
        title: '左右を同じ読込方式に揃えてください',
        hint: '大容量テキストは左右とも「大容量テキスト（Vantor）」から選択してください。',
      },
    ],
    [
      'an image beside an unnamed text',
      pair(file('a.png', 'data:image/png;base64,'), file('', 'typed')),
      'one-named',
      { title: 'もう片方のファイルを選択してください', hint: '右に画像を読み込むと比較できます。' },
    ],
    [
      'an audio and a video file',
      pair(file('a.mp3', 'blob:1'), file('b.mp4', 'blob:2')),
      'mismatch',
      {
        title: '左右のファイル形式が揃っていません。',
        hint: '変更前は音声、変更後は動画です。同じ種類のファイル同士を比較してください。',
      },
    ],
    ['two images', pair(file('a.png'), file('b.gif')), 'image', null],
    [
      'two PDFs with their files',
      pair(file('a.pdf'), file('B.PDF'), {
        pdfSources: { left: new File([], 'a.pdf'), right: new File([], 'B.PDF') },
      }),
      'pdf',
      null,
    ],
    [
      'two PDFs of which one file is gone',
      pair(file('a.pdf'), file('b.pdf'), {
        pdfSources: { left: new File([], 'a.pdf'), right: null },
      }),
      'text',
      null,
    ],
    [
      'a native pair in merge mode',
      pair(native('a'), native('b'), { mainTab: 'merge' }),
      'merge-native',
      { title: 'Vantor比較のマージはまだ利用できません。', hint: null },
    ],
    [
      'images in merge mode',
      pair(file('a.png'), file('b.png'), { mainTab: 'merge' }),
      'merge-non-text',
      { title: 'テキスト以外のペアはマージ対象外です。', hint: null },
    ],
  ])('send %s to their entry', (_name, workspace, id, message) => {
    expect(kindOf(workspace).id).toBe(id);
    expect(messageOf(workspace)).toEqual(message);
  });
});

describe('what the text diff receives', () => {
  it('gets both texts of a text pair with the whitespace flag, the profile and its run', () => {
    expect(
      textDiffRequest(pair(file('a.txt', 'A'), file('b.txt', 'B'), { ignoreWhitespace: true })),
    ).toEqual({
      leftText: 'A',
      rightText: 'B',
      ignoreWhitespace: true,
      profile: null,
      runCounter: 0,
      // The setting's default: on.
      detectMoves: true,
    });
  });

  it('looks for moved blocks as the tab chose, over the setting', () => {
    const texts = [file('a.txt', 'A'), file('b.txt', 'B')] as const;
    expect(textDiffRequest(pair(...texts, { detectMoves: false }))?.detectMoves).toBe(false);
    expect(textDiffRequest(pair(...texts, { detectMoves: true }))?.detectMoves).toBe(true);
  });

  it('is asked only by the text entry, so other pairs never reach it', () => {
    for (const workspace of [
      pair(file('a.png', 'data:'), file('b.png', 'data:')),
      pair(file('fix.patch', 'diff'), file('', '')),
      pair(native('a.log'), native('b.log')),
    ]) {
      expect(kindOf(workspace).job?.engine.kind).not.toBe('text-diff');
    }
  });
});
