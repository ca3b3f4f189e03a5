// JSON and YAML rewritten into one canonical form with sorted keys, so that
// a comparison shows changed data rather than reordered keys. A side that
// cannot be parsed stays as it is and says why.

import { parse as parseYaml, stringify as stringifyYaml } from 'yaml';

export type StructuredFormat = 'json' | 'yaml';

export interface NormalizedSide {
  readonly text: string;
  readonly ok: boolean;
  /** The parser's message when the side could not be read. */
  readonly error: string | null;
  readonly precisionWarning: string | null;
}

export const PRECISION_WARNING =
  '2^53 を超える整数が含まれています。JSON の数値は float64 に丸められるため、下位桁だけが異なる変更は構造化 diff で検出されない（または存在しない差分が出る）場合があります。生テキスト比較も併せてご確認ください。';

/** The format by the lower-cased text after the last dot of the name. */
export function structuredFormatOf(fileName: string): StructuredFormat | null {
  const dot = fileName.lastIndexOf('.');
  if (dot < 0) return null;
  const extension = fileName.slice(dot + 1).toLowerCase();
  if (extension === 'json') return 'json';
  if (extension === 'yaml' || extension === 'yml') return 'yaml';
  return null;
}

const MAX_SAFE = BigInt(Number.MAX_SAFE_INTEGER);

/**
 * True when the JSON text holds an integer literal outside strings with at
 * least 16 digits, not followed by ".", "e" or "E", beyond 2^53 − 1.
 */
export function hasUnsafeInteger(text: string): boolean {
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 92 /* \ */) i++;
      else if (c === 34 /* " */) inString = false;
      continue;
    }
    if (c === 34) {
      inString = true;
      continue;
    }
    if (c < 48 || c > 57) continue;
    // Digits inside a longer token (a fraction or an exponent) are not an integer literal.
    const before = text[i - 1];
    if (before !== undefined && /[\d.eE+]/.test(before)) continue;
    let end = i;
    while (end < text.length && text.charCodeAt(end) >= 48 && text.charCodeAt(end) <= 57) end++;
    const next = text[end];
    const digits = text.slice(i, end);
    i = end - 1;
    if (next === '.' || next === 'e' || next === 'E') continue;
    if (digits.length >= 16 && BigInt(digits) > MAX_SAFE) return true;
  }
  return false;
}

/** JSON with two-space indentation and every object's keys in UTF-16 code unit order. */
export function canonicalJson(value: unknown, indent = ''): string {
  if (value === null || typeof value !== 'object') return JSON.stringify(value) ?? 'null';
  const inner = `${indent}  `;
  if (Array.isArray(value)) {
    if (value.length === 0) return '[]';
    return `[\n${value.map((item) => inner + canonicalJson(item, inner)).join(',\n')}\n${indent}]`;
  }
  // Plain comparison is code unit order; own keys include "__proto__" from the parser.
  const keys = Object.keys(value).sort();
  if (keys.length === 0) return '{}';
  const record = value as Record<string, unknown>;
  const entries = keys.map(
    (key) => `${inner}${JSON.stringify(key)}: ${canonicalJson(record[key], inner)}`,
  );
  return `{\n${entries.join(',\n')}\n${indent}}`;
}

const messageOf = (error: unknown) =>
  error instanceof Error && error.message !== '' ? error.message : 'parse error';

export function normalizeStructured(text: string, fileName: string): NormalizedSide {
  const format = structuredFormatOf(fileName);
  if (format === null) return { text, ok: true, error: null, precisionWarning: null };
  if (text.trim() === '') return { text: '', ok: true, error: null, precisionWarning: null };
  try {
    if (format === 'json') {
      const value: unknown = JSON.parse(text);
      return {
        text: `${canonicalJson(value)}\n`,
        ok: true,
        error: null,
        precisionWarning: hasUnsafeInteger(text) ? PRECISION_WARNING : null,
      };
    }
    const value: unknown = parseYaml(text);
    const written = stringifyYaml(value, { sortMapEntries: true, indent: 2, lineWidth: 0 });
    return { text: written, ok: true, error: null, precisionWarning: null };
  } catch (error) {
    return { text, ok: false, error: messageOf(error), precisionWarning: null };
  }
}

export interface StructuredPair {
  readonly left: NormalizedSide;
  readonly right: NormalizedSide;
}

// The last pair normalized, so that a render asking again costs nothing.
let last: { key: readonly string[]; pair: StructuredPair } | null = null;

export function normalizeStructuredPair(
  leftText: string,
  leftName: string,
  rightText: string,
  rightName: string,
): StructuredPair {
  const key = [leftText, leftName, rightText, rightName];
  if (last !== null && last.key.every((part, i) => part === key[i])) return last.pair;
  const pair = {
    left: normalizeStructured(leftText, leftName),
    right: normalizeStructured(rightText, rightName),
  };
  last = { key, pair };
  return pair;
}
