// What is sent to a model for a summary: the unified patch of the compared
// texts (3 lines of context), cut to its first 50,000 characters, inside the
// fixed instructions.

import { rowsPatch } from '../../text/patch/rowsPatch';
import { movedBlockLine } from '../../text/movedLines';
import type { MovedBlock, TextDiffResult } from '../../text/textDiffTypes';

export const MAX_DIFF_CHARS = 50000;

export const SYSTEM_TEXT = [
  'あなたはコード差分を要約する熟練したソフトウェアエンジニアです。',
  '与えられた unified diff を読み取り、日本語で以下の形式で要約してください：',
  '',
  '**変更の目的** (1文)',
  '**主な変更点** (3-5 個の箇条書き)',
  '**潜在的な懸念** (あれば1-2個、なければ「特になし」)',
  '',
  'コードの文法レベルの説明は不要です。何が・なぜ変わったのかにフォーカスしてください。',
].join('\n');

const USER_LEAD = '以下の差分を要約してください:';
const USER_LEAD_TRUNCATED = '以下は大きな差分の先頭 50000 文字です（一部省略）。要約してください:';
export const TRUNCATION_WARNING = '⚠️ 差分が大きいため先頭 50000 文字のみ要約しています。';
export const NO_DIFFERENCE = '差分がありません。';

export type SummaryPrompt =
  | { readonly empty: true }
  | {
      readonly empty: false;
      readonly system: string;
      readonly user: string;
      readonly truncated: boolean;
    };

const MOVES_LEAD = '次の削除と追加は、同じブロックを移動したものです（書き換えではありません）:';

/** The prompt for a diff text (a unified patch with its headers), with the moved blocks found. */
export function promptForDiffText(
  diffText: string,
  movedBlocks: readonly MovedBlock[] = [],
): SummaryPrompt {
  // A patch of identical texts holds its two header lines and no hunk: nothing to summarise.
  const hasChange = /^@@ /m.test(diffText);
  if (diffText.trim() === '' || !hasChange) return { empty: true };
  const truncated = diffText.length > MAX_DIFF_CHARS;
  const text = truncated ? diffText.slice(0, MAX_DIFF_CHARS) : diffText;
  const lines = [truncated ? USER_LEAD_TRUNCATED : USER_LEAD, '', '```diff', text, '```'];
  if (movedBlocks.length > 0) {
    lines.push('', MOVES_LEAD, ...movedBlocks.map((block) => `- ${movedBlockLine(block)}`));
  }
  const user = lines.join('\n');
  return { empty: false, system: SYSTEM_TEXT, user, truncated };
}

export function summaryPrompt(
  result: TextDiffResult,
  leftName: string,
  rightName: string,
): SummaryPrompt {
  return promptForDiffText(rowsPatch(result, leftName, rightName), result.movedBlocks);
}

/** The summary as shown: with the warning line first when the diff was cut. */
export function shownSummary(summary: string, truncated: boolean): string {
  return truncated ? `${TRUNCATION_WARNING}\n\n${summary}` : summary;
}
