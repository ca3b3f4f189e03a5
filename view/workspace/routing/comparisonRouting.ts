// Which engine or view shows a tab's pair. One ordered table: the first row
// whose condition holds decides. Views that are not part of this build say
// so plainly instead of showing something that only looks like a result.

import { hasInput, type ComparisonWorkspace, type InputFile } from '../model/comparisonWorkspace';
import { KIND_NAMES } from '../intake/fileKinds';
import { isNativeSide, kindsDiffer, mismatchAlert, sideKind } from '../intake/inputProblem';
import { isPatchPair } from '../intake/patchInput';

export type ComparisonRoute =
  | { readonly view: 'text-diff' }
  | { readonly view: 'message'; readonly title: string; readonly hint: string | null };

interface RouteRow {
  readonly id: string;
  readonly applies: (w: ComparisonWorkspace) => boolean;
  readonly route: (w: ComparisonWorkspace) => ComparisonRoute;
}

const message = (title: string, hint: string | null = null): ComparisonRoute => ({
  view: 'message',
  title,
  hint,
});

const both = (w: ComparisonWorkspace, test: (f: InputFile) => boolean) =>
  test(w.leftFile) && test(w.rightFile);
const nativeCount = (w: ComparisonWorkspace) =>
  Number(isNativeSide(w.leftFile)) + Number(isNativeSide(w.rightFile));
const bothOfKind = (kind: string) => (w: ComparisonWorkspace) =>
  both(w, (f) => sideKind(f) === kind);

export const NOT_IN_THIS_BUILD = 'この版ではまだ利用できません。';

/** Rows of mode "diff", in order. */
export const DIFF_ROUTES: readonly RouteRow[] = [
  {
    id: 'patch',
    applies: (w) => isPatchPair(w.leftFile, w.rightFile),
    route: () => message('パッチの表示は' + NOT_IN_THIS_BUILD),
  },
  {
    id: 'one-native',
    applies: (w) => nativeCount(w) === 1,
    route: () =>
      message(
        '左右を同じ読込方式に揃えてください',
        '大容量テキストは左右とも「大容量テキスト（Vantor）」から選択してください。',
      ),
  },
  {
    id: 'native',
    applies: (w) => nativeCount(w) === 2,
    route: () => message('大容量テキストの比較は' + NOT_IN_THIS_BUILD),
  },
  {
    id: 'image',
    applies: bothOfKind('image'),
    route: () => message(`${KIND_NAMES.image}の比較は${NOT_IN_THIS_BUILD}`),
  },
  {
    id: 'excel',
    applies: bothOfKind('excel'),
    route: () => message(`${KIND_NAMES.excel}の比較は${NOT_IN_THIS_BUILD}`),
  },
  {
    id: 'media',
    applies: (w) => bothOfKind('audio')(w) || bothOfKind('video')(w),
    route: (w) => message(`${KIND_NAMES[sideKind(w.leftFile)]}の比較は${NOT_IN_THIS_BUILD}`),
  },
  {
    id: 'one-named',
    applies: (w) =>
      kindsDiffer(w) && (w.leftFile.filename === '') !== (w.rightFile.filename === ''),
    route: (w) => {
      const named = w.leftFile.filename !== '' ? w.leftFile : w.rightFile;
      const kind = KIND_NAMES[sideKind(named)];
      const hint =
        named === w.leftFile
          ? `右に${kind}を読み込むと比較できます。`
          : `左に${kind}を読み込むと比較できます。`;
      return message('もう片方のファイルを選択してください', hint);
    },
  },
  {
    id: 'mismatch',
    applies: kindsDiffer,
    route: (w) => message('左右のファイル形式が揃っていません。', mismatchAlert(w)),
  },
  // Markdown and PDF page views sit over the text diff; until they exist the
  // text diff itself is shown, which is what they would be built on.
  { id: 'text', applies: () => true, route: () => ({ view: 'text-diff' }) },
];

export function routeComparison(workspace: ComparisonWorkspace): ComparisonRoute {
  switch (workspace.mainTab) {
    case 'merge':
      if (nativeCount(workspace) > 0) return message('Vantor比較のマージはまだ利用できません。');
      if (!both(workspace, (f) => sideKind(f) === 'text')) {
        return message('テキスト以外のペアはマージ対象外です。');
      }
      return message('3-wayマージは' + NOT_IN_THIS_BUILD);
    case 'folder':
      return message('フォルダ比較は' + NOT_IN_THIS_BUILD);
    case 'git':
      return message('Git の変更の表示は' + NOT_IN_THIS_BUILD);
    case 'diff':
      break;
  }
  const row = DIFF_ROUTES.find((r) => r.applies(workspace))!;
  return row.route(workspace);
}

export interface TextDiffInputs {
  readonly leftText: string;
  readonly rightText: string;
  readonly ignoreWhitespace: boolean;
  readonly profile: ComparisonWorkspace['appliedProfile'];
}

/** What the text diff worker gets: empty texts unless the pair is a text pair it compares. */
export function textDiffInputs(workspace: ComparisonWorkspace): TextDiffInputs {
  const { leftFile, rightFile } = workspace;
  const comparesTexts =
    (workspace.mainTab === 'diff' || workspace.mainTab === 'merge') &&
    both(workspace, (f) => sideKind(f) === 'text' && !isNativeSide(f)) &&
    !isPatchPair(leftFile, rightFile) &&
    (hasInput(leftFile) || hasInput(rightFile));
  return {
    leftText: comparesTexts ? leftFile.content : '',
    rightText: comparesTexts ? rightFile.content : '',
    ignoreWhitespace: workspace.ignoreWhitespace,
    profile: workspace.appliedProfile,
  };
}
