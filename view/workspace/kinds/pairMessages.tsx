// Pairs that cannot be compared as they stand: what the user should change.

import { KIND_NAMES } from '../model/fileKinds';
import { kindsDiffer, mismatchAlert } from '../intake/inputProblem';
import { sideKind } from '../model/inputFacts';
import { messageKind } from './messageKind';
import { both, nativeCount } from '../model/pairFacts';

export const oneNativeSide = messageKind(
  'one-native',
  ['diff'],
  (w) => nativeCount(w) === 1,
  () => ({
    title: '左右を同じ読込方式に揃えてください',
    hint: '大容量テキストは左右とも「大容量テキスト（Vantor）」から選択してください。',
  }),
);

export const oneSideNamed = messageKind(
  'one-named',
  ['diff'],
  (w) => kindsDiffer(w) && (w.leftFile.filename === '') !== (w.rightFile.filename === ''),
  (w) => {
    const named = w.leftFile.filename !== '' ? w.leftFile : w.rightFile;
    const kind = KIND_NAMES[sideKind(named)];
    const hint =
      named === w.leftFile
        ? `右に${kind}を読み込むと比較できます。`
        : `左に${kind}を読み込むと比較できます。`;
    return { title: 'もう片方のファイルを選択してください', hint };
  },
);

export const kindMismatch = messageKind('mismatch', ['diff'], kindsDiffer, (w) => ({
  title: '左右のファイル形式が揃っていません。',
  hint: mismatchAlert(w),
}));

export const mergeOfNative = messageKind(
  'merge-native',
  ['merge'],
  (w) => nativeCount(w) > 0,
  () => ({ title: 'Vantor比較のマージはまだ利用できません。', hint: null }),
);

export const mergeOfNonText = messageKind(
  'merge-non-text',
  ['merge'],
  (w) => !both(w, (f) => sideKind(f) === 'text'),
  () => ({ title: 'テキスト以外のペアはマージ対象外です。', hint: null }),
);
