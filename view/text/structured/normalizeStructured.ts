// JSON and YAML rewritten into one canonical form with sorted keys, so that
// a comparison shows changed data rather than reordered keys. A side that
// cannot be parsed stays as it is and says why.

import { parseDocument, stringify as stringifyYaml, visit } from 'yaml';
import { canonicalJsonSource, readJsonSource, type JsonFindings } from './jsonSource';

export type StructuredFormat = 'json' | 'yaml';

export interface NormalizedSide {
  readonly text: string;
  readonly ok: boolean;
  /** The parser's message when the side could not be read. */
  readonly error: string | null;
  /** What the reading changed or hid (repeated keys, numbers), one line each; null when nothing. */
  readonly precisionWarning: string | null;
}

// Lists in a warning stop after a few items; the rest are counted.
const LISTED = 5;

function listed(items: readonly string[]): string {
  const shown = items.slice(0, LISTED).join('、');
  return items.length > LISTED ? `${shown} ほか ${items.length - LISTED} 件` : shown;
}

export const KEPT_AS_WRITTEN = '（元の表記のまま比較します）';

/** The warning lines for what a reading would have changed or hidden. */
export function findingsWarning(findings: JsonFindings): string | null {
  const lines: string[] = [];
  if (findings.duplicateKeys.length > 0) {
    const keys = findings.duplicateKeys.map(({ key, count }) => `${key} (${count} 回)`);
    lines.push(`重複したキー: ${listed(keys)}`);
  }
  if (findings.outOfRange.length > 0) {
    lines.push(`倍精度の範囲を超える数値: ${listed(findings.outOfRange)}${KEPT_AS_WRITTEN}`);
  }
  if (findings.changedByParsing.length > 0) {
    lines.push(
      `読み込むと表記が変わる数値: ${listed(findings.changedByParsing)}${KEPT_AS_WRITTEN}`,
    );
  }
  return lines.length === 0 ? null : lines.join('\n');
}

/** The format by the lower-cased text after the last dot of the name. */
export function structuredFormatOf(fileName: string): StructuredFormat | null {
  const dot = fileName.lastIndexOf('.');
  if (dot < 0) return null;
  const extension = fileName.slice(dot + 1).toLowerCase();
  if (extension === 'json') return 'json';
  if (extension === 'yaml' || extension === 'yml') return 'yaml';
  return null;
}

const messageOf = (error: unknown) =>
  error instanceof Error && error.message !== '' ? error.message : 'parse error';

export function normalizeStructured(text: string, fileName: string): NormalizedSide {
  const format = structuredFormatOf(fileName);
  if (format === null) return { text, ok: true, error: null, precisionWarning: null };
  if (text.trim() === '') return { text: '', ok: true, error: null, precisionWarning: null };
  try {
    if (format === 'json') {
      // The engine's reader decides what is JSON and says what is wrong with it.
      JSON.parse(text);
      const read = readJsonSource(text);
      return {
        text: `${canonicalJsonSource(read.root)}\n`,
        ok: true,
        error: null,
        precisionWarning: findingsWarning(read.findings),
      };
    }
    return normalizeYaml(text);
  } catch (error) {
    return { text, ok: false, error: messageOf(error), precisionWarning: null };
  }
}

const YAML_OPTIONS = { sortMapEntries: true, indent: 2, lineWidth: 0 } as const;
// Stands in for a number written back as its source; no YAML text holds it.
const placeholder = (n: number) => `\u0000kelvorin-number-${n}\u0000`;
const PLACEHOLDER_WRITTEN = /"\\0kelvorin-number-(\d+)\\0"/g;

/**
 * YAML with sorted keys. Its reader makes doubles of numbers too, so a
 * number value whose written form the writer would change stands as its
 * source text, and is listed for the warning. YAML itself refuses repeated
 * keys.
 */
function normalizeYaml(text: string): NormalizedSide {
  const document = parseDocument(text);
  if (document.errors.length > 0) throw document.errors[0]!;
  const sources: string[] = [];
  const outOfRange: string[] = [];
  const changed: string[] = [];
  visit(document, {
    Scalar(key, node) {
      if (key === 'key' || typeof node.value !== 'number' || node.source === undefined) return;
      const source = node.source;
      if (stringifyYaml(node.value).trimEnd() === source) return;
      // Written forms of infinities and NaN are what they are; a finite-looking one is not.
      if (!Number.isFinite(node.value) && /^[-+]?(\.inf|\.nan)$/i.test(source)) return;
      (Number.isFinite(node.value) ? changed : outOfRange).push(source);
      node.value = placeholder(sources.length);
      sources.push(source);
    },
  });
  const written = stringifyYaml(document.toJS(), YAML_OPTIONS).replace(
    PLACEHOLDER_WRITTEN,
    (_match, index: string) => sources[Number(index)]!,
  );
  return {
    text: written,
    ok: true,
    error: null,
    precisionWarning: findingsWarning({ duplicateKeys: [], outOfRange, changedByParsing: changed }),
  };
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
