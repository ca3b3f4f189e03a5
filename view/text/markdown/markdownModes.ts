// The modes of the Markdown view and the texts of its toolbar.

export type MarkdownViewMode = 'source' | 'rendered' | 'split';

export const MARKDOWN_MODES: readonly {
  readonly mode: MarkdownViewMode;
  readonly label: string;
  readonly help: string;
}[] = [
  { mode: 'source', label: 'ソース差分', help: 'Markdown の生テキスト差分を表示' },
  { mode: 'rendered', label: 'レンダリング', help: 'Markdown を描画した見た目を左右で比較' },
  { mode: 'split', label: '両方', help: 'ソース差分とレンダリング後の見た目を上下に並べて確認' },
];

export const MODE_HINTS: Readonly<Record<MarkdownViewMode, string>> = {
  split: '見た目とソースを行き来せずに、その場で確認できます。',
  source: '見出しや記法の変更を、生テキスト差分として追えます。',
  rendered: 'リンク、表、コードブロックを描画後の見た目で比較できます。',
};

export const SAFE_BADGE_TITLE = '生 HTML を無効化、外部画像をブロック、mermaid は手動で有効化';
export const MERMAID_SWITCH = 'Mermaid を有効化';
export const MERMAID_SWITCH_TITLE = 'Mermaid を有効化（外部 chunk を読み込み）';

const MARKDOWN_EXTENSIONS = new Set(['md', 'markdown', 'mdown', 'mkd', 'mkdn']);

/** Markdown by the extension of the trimmed, lower-cased name. */
export function isMarkdownName(fileName: string): boolean {
  const name = fileName.trim().toLowerCase();
  const dot = name.lastIndexOf('.');
  return dot >= 0 && MARKDOWN_EXTENSIONS.has(name.slice(dot + 1));
}
