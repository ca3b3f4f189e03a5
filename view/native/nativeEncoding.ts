// What the large-text view says about the two sides' encodings: which one
// each side is shown in, and when a side holds bytes that are not
// well-formed in it (those bytes are shown as \xNN, set apart by style).

import type { SyntaxToken } from '../text/presentation/lineSegments';
import type { TokenMarks } from '../text/presentation/PagedRows';
import type { ComparisonSummary, DiffPageRow, SideEncoding } from './nativeCommands';

// UTF-16 is recognised only by its mark, so only UTF-8 says it has one.
const sideLabel = (encoding: SideEncoding) =>
  encoding.bom && encoding.encoding === 'utf-8' ? `${encoding.label}（BOM 付き）` : encoding.label;

/** "左: Shift_JIS / 右: UTF-8", or null for a summary that does not say. */
export function encodingLabelText(summary: ComparisonSummary): string | null {
  const { leftEncoding: left, rightEncoding: right } = summary;
  if (left === undefined || right === undefined) return null;
  return `左: ${sideLabel(left)} / 右: ${sideLabel(right)}`;
}

const HOW: Readonly<Record<SideEncoding['source'], string>> = {
  bom: 'BOM から確定',
  'valid-utf8': 'UTF-8 として妥当なため確定',
  heuristic: 'バイト列からの推定',
  fallback: 'どのエンコーディングとしても読めないため、バイト列として表示',
};

/** The tooltip of the label: how each side's encoding was decided. */
export function encodingTitleText(summary: ComparisonSummary): string | null {
  const { leftEncoding: left, rightEncoding: right } = summary;
  if (left === undefined || right === undefined) return null;
  return `左: ${HOW[left.source]}\n右: ${HOW[right.source]}`;
}

function sideWarning(side: '左' | '右', encoding: SideEncoding): string | null {
  if (encoding.exact) return null;
  if (encoding.encoding === 'bytes') {
    return `${side}は UTF-8・UTF-16・Shift_JIS・EUC-JP のどれとしても正しく読めません。読めないバイトは \\xNN の形で表示しています`;
  }
  return `${side}には ${encoding.label} として正しくないバイトがあります。そのバイトは \\xNN の形で表示しています`;
}

/** A warning for sides with bytes that do not decode, or null. */
export function invalidBytesBannerText(summary: ComparisonSummary): string | null {
  const { leftEncoding: left, rightEncoding: right } = summary;
  if (left === undefined || right === undefined) return null;
  const parts = [sideWarning('左', left), sideWarning('右', right)].filter(
    (p): p is string => p !== null,
  );
  return parts.length === 0 ? null : `${parts.join('。')}。`;
}

/**
 * Equal rows do not mean equal files when the two sides are in different
 * encodings (or one has a byte-order mark): said when nothing else differs.
 */
export function encodingOnlyBannerText(summary: ComparisonSummary): string | null {
  const { leftEncoding: left, rightEncoding: right } = summary;
  if (left === undefined || right === undefined || summary.changeCount !== 0) return null;
  if (left.encoding === right.encoding && left.bom === right.bom) return null;
  const what = left.encoding === right.encoding ? 'BOM の有無' : 'エンコーディング';
  return `行の内容は同じですが、${what}が異なります（${encodingLabelText(summary)}）`;
}

export const INVALID_BYTE_COLOR = 'var(--kv-native-invalid-byte)';
const INVALID_BYTE_STYLE = 2 | 4; // bold, underlined

/**
 * The line's syntax tokens with the stand-ins for ill-formed bytes laid over
 * them: the stand-ins keep a style of their own, so "\xB1" from the file's
 * bytes never looks like the same four characters typed in the text.
 */
export function withInvalidByteMarks(
  tokens: readonly SyntaxToken[] | null,
  invalid: readonly (readonly [number, number])[] | undefined,
): readonly SyntaxToken[] | null {
  if (invalid === undefined || invalid.length === 0) return tokens;
  const marks = [...invalid]
    .filter(([s, e]) => e > s)
    .sort((a, b) => a[0] - b[0])
    .map(([start, end]) => ({
      start,
      end,
      color: INVALID_BYTE_COLOR,
      fontStyle: INVALID_BYTE_STYLE,
    }));
  const out: SyntaxToken[] = [];
  for (const token of tokens ?? []) {
    // The parts of a token outside every stand-in.
    let at = token.start;
    for (const mark of marks) {
      if (mark.end <= at || mark.start >= token.end) continue;
      if (mark.start > at) out.push({ ...token, start: at, end: mark.start });
      at = Math.max(at, mark.end);
    }
    if (at < token.end) out.push({ ...token, start: at, end: token.end });
  }
  return [...out, ...marks].sort((a, b) => a.start - b.start);
}

/** The stand-ins of a drawn page row, as the paged screen's rows take them. */
export const invalidByteMarks: TokenMarks = (tokens, row, side) => {
  const page = row as DiffPageRow;
  return withInvalidByteMarks(tokens, side === 'left' ? page.leftInvalid : page.rightInvalid);
};
