import { isLetter, isNumeric } from 'unicode-segmenter/general';
import { graphemeEnds } from './graphemeBounds';
import { TextTokenizationLimitError } from './precisionErrors';

// Lexical tokens for the word-level strategies. The text is split into
// extended grapheme clusters (Unicode 17.0.0, UAX #29 revision 47); each
// cluster is classed by its first code point, and adjacent clusters of one
// merge group join: whitespace runs, word runs, and runs of one CJK script, so
// Japanese text becomes one token per run of hiragana, of katakana or of
// kanji. Line breaks and other clusters stay single tokens.

export type LexicalKind = 'lineBreak' | 'horizontalWhitespace' | 'cjk' | 'word' | 'other';

export interface LexicalToken {
  readonly kind: LexicalKind;
  readonly text: string;
  readonly startOffset: number;
  readonly endOffset: number;
  readonly graphemeCount: number;
}

export const LEXICAL_POLICY = 'deterministic-v1';
export const UNICODE_SEGMENTATION = 'unicode-17.0.0-uax29-r47';
export const MAX_TOKENIZED_CODE_UNITS = 8388608;
export const MAX_TOKENS = 1100000;

type CjkScript = 'hangul' | 'hiragana' | 'katakana' | 'bopomofo' | 'han';

const CJK_RANGES: readonly (readonly [number, number, CjkScript])[] = [
  [0x1100, 0x11ff, 'hangul'],
  [0x2e80, 0x2fff, 'han'],
  [0x3005, 0x3007, 'han'],
  [0x3040, 0x309f, 'hiragana'],
  [0x30a0, 0x30ff, 'katakana'],
  [0x3100, 0x312f, 'bopomofo'],
  [0x3130, 0x318f, 'hangul'],
  [0x31a0, 0x31bf, 'bopomofo'],
  [0x31f0, 0x31ff, 'katakana'],
  [0x3400, 0x4dbf, 'han'],
  [0x4e00, 0x9fff, 'han'],
  [0xa960, 0xa97f, 'hangul'],
  [0xac00, 0xd7ff, 'hangul'],
  [0xf900, 0xfaff, 'han'],
  [0xff66, 0xff9f, 'katakana'],
  [0x16fe0, 0x16fff, 'han'],
  [0x1aff0, 0x1b000, 'katakana'],
  [0x1b001, 0x1b11f, 'hiragana'],
  [0x1b120, 0x1b122, 'katakana'],
  [0x1b132, 0x1b132, 'hiragana'],
  [0x1b150, 0x1b152, 'hiragana'],
  [0x1b155, 0x1b155, 'katakana'],
  [0x1b164, 0x1b167, 'katakana'],
  [0x20000, 0x323af, 'han'],
  [0x2f800, 0x2fa1f, 'han'],
];

function cjkScript(cp: number): CjkScript | null {
  if (cp < 0x1100) return null;
  for (const [from, to, script] of CJK_RANGES) {
    if (cp >= from && cp <= to) return script;
  }
  return null;
}

function isLineBreakCodePoint(cp: number): boolean {
  return (cp >= 0x0a && cp <= 0x0d) || cp === 0x85 || cp === 0x2028 || cp === 0x2029;
}

function isTokenWhitespace(cp: number): boolean {
  return (
    cp === 0x09 ||
    cp === 0x20 ||
    cp === 0xa0 ||
    cp === 0x1680 ||
    (cp >= 0x2000 && cp <= 0x200a) ||
    cp === 0x202f ||
    cp === 0x205f ||
    cp === 0x3000 ||
    cp === 0xfeff
  );
}

type Group = 'space' | 'word' | CjkScript | null;

/** Kind of the cluster [start, end) and its merge group (null: never merges). */
function classify(text: string, start: number, end: number): { kind: LexicalKind; group: Group } {
  const cp = text.codePointAt(start) as number;
  if (isLineBreakCodePoint(cp)) return { kind: 'lineBreak', group: null };
  if (isTokenWhitespace(cp)) return { kind: 'horizontalWhitespace', group: 'space' };
  const script = cjkScript(cp);
  if (script !== null) return { kind: 'cjk', group: script };
  // A keycap sequence is a symbol, whatever its base.
  if (end - start > 1 && text.slice(start, end).includes('\u20e3')) {
    return { kind: 'other', group: null };
  }
  if (cp === 0x5f || isLetter(cp) || isNumeric(cp)) return { kind: 'word', group: 'word' };
  return { kind: 'other', group: null };
}

const ASCII_KIND: { kind: LexicalKind; group: Group }[] = [];
for (let c = 0; c < 128; c++) ASCII_KIND.push(classify(String.fromCharCode(c), 0, 1));

export function checkTokenizableLength(text: string): void {
  if (text.length > MAX_TOKENIZED_CODE_UNITS) {
    throw new TextTokenizationLimitError('inputCodeUnits', text.length, MAX_TOKENIZED_CODE_UNITS);
  }
}

export function lexicalTokens(text: string, maxTokens = MAX_TOKENS): LexicalToken[] {
  checkTokenizableLength(text);
  const tokens: LexicalToken[] = [];
  const ends = graphemeEnds(text);
  let kind: LexicalKind = 'other';
  let group: Group = null;
  let tokenStart = -1;
  let tokenEnd = 0;
  let clusters = 0;
  const flush = () => {
    if (tokenStart < 0) return;
    if (tokens.length >= maxTokens) {
      throw new TextTokenizationLimitError('lexicalTokens', tokens.length + 1, maxTokens);
    }
    tokens.push({
      kind,
      text: text.slice(tokenStart, tokenEnd),
      startOffset: tokenStart,
      endOffset: tokenEnd,
      graphemeCount: clusters,
    });
  };
  let start = 0;
  for (let k = 0; k < ends.length; k++) {
    const end = ends[k] as number;
    const c = text.charCodeAt(start);
    const cls =
      c < 128 && end === start + 1
        ? (ASCII_KIND[c] as (typeof ASCII_KIND)[number])
        : classify(text, start, end);
    if (tokenStart >= 0 && cls.group !== null && cls.group === group) {
      tokenEnd = end;
      clusters++;
    } else {
      flush();
      kind = cls.kind;
      group = cls.group;
      tokenStart = start;
      tokenEnd = end;
      clusters = 1;
    }
    start = end;
  }
  flush();
  return tokens;
}

export interface GraphemeCluster {
  readonly text: string;
  readonly start: number;
  readonly end: number;
}

export function graphemeClusters(text: string, maxClusters = MAX_TOKENS): GraphemeCluster[] {
  checkTokenizableLength(text);
  const ends = graphemeEnds(text);
  if (ends.length > maxClusters) {
    throw new TextTokenizationLimitError('graphemeTokens', ends.length, maxClusters);
  }
  const clusters: GraphemeCluster[] = [];
  let start = 0;
  for (const end of ends) {
    clusters.push({ text: text.slice(start, end), start, end });
    start = end;
  }
  return clusters;
}
