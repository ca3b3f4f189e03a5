// JSON read as it is written, for the key-sorted comparison. The engine's
// own reader turns every number into a double and keeps only the last of
// repeated keys, so 9007199254740993 and 9007199254740992, 1e400 and null,
// or {"a":1,"a":2} and {"a":2} would compare equal without a word. Here a
// number keeps its source text and an object keeps every entry in order;
// what the engine's reader would have changed is listed for a warning.

export type JsonNode =
  | { readonly kind: 'object'; readonly entries: readonly (readonly [string, JsonNode])[] }
  | { readonly kind: 'array'; readonly items: readonly JsonNode[] }
  /** A number, as written. */
  | { readonly kind: 'number'; readonly source: string }
  /** A string, true, false or null, written back in the engine's own form. */
  | { readonly kind: 'literal'; readonly json: string };

export interface JsonFindings {
  /** Keys that occur more than once in one object, with how often. */
  readonly duplicateKeys: readonly { readonly key: string; readonly count: number }[];
  /** Numbers beyond the double range (read as an infinity). */
  readonly outOfRange: readonly string[];
  /** Numbers whose text a double-precision reading changes (digits, -0, exponents, zeros). */
  readonly changedByParsing: readonly string[];
}

export interface JsonSource {
  readonly root: JsonNode;
  readonly findings: JsonFindings;
}

const isDigit = (c: number) => c >= 48 && c <= 57;

/**
 * Reads a text that JSON.parse accepted (so its errors and strictness stay
 * the engine's); this reader only follows the structure.
 */
export function readJsonSource(text: string): JsonSource {
  let at = 0;
  const duplicates = new Map<string, number>();
  const outOfRange: string[] = [];
  const changed: string[] = [];

  const space = () => {
    for (;;) {
      const c = text.charCodeAt(at);
      if (c === 32 || c === 9 || c === 10 || c === 13) at++;
      else return;
    }
  };
  const stringEnd = (start: number) => {
    let i = start + 1;
    for (;;) {
      const c = text.charCodeAt(i);
      if (c === 92) i += 2;
      else if (c === 34) return i + 1;
      else i++;
    }
  };
  const value = (): JsonNode => {
    space();
    const c = text.charCodeAt(at);
    if (c === 123 /* { */) {
      at++;
      const entries: [string, JsonNode][] = [];
      const seen = new Map<string, number>();
      space();
      if (text.charCodeAt(at) === 125) {
        at++;
        return { kind: 'object', entries };
      }
      for (;;) {
        space();
        const end = stringEnd(at);
        const key = JSON.parse(text.slice(at, end)) as string;
        at = end;
        space();
        at++; // the colon
        entries.push([key, value()]);
        seen.set(key, (seen.get(key) ?? 0) + 1);
        space();
        if (text.charCodeAt(at++) === 125) break; // else a comma
      }
      for (const [key, count] of seen) {
        if (count > 1) duplicates.set(key, Math.max(duplicates.get(key) ?? 0, count));
      }
      return { kind: 'object', entries };
    }
    if (c === 91 /* [ */) {
      at++;
      const items: JsonNode[] = [];
      space();
      if (text.charCodeAt(at) === 93) {
        at++;
        return { kind: 'array', items };
      }
      for (;;) {
        items.push(value());
        space();
        if (text.charCodeAt(at++) === 93) break;
      }
      return { kind: 'array', items };
    }
    if (c === 34) {
      const end = stringEnd(at);
      const json = JSON.stringify(JSON.parse(text.slice(at, end)));
      at = end;
      return { kind: 'literal', json };
    }
    if (c === 45 || isDigit(c)) {
      const start = at;
      at++;
      for (;;) {
        const d = text.charCodeAt(at);
        if (isDigit(d) || d === 46 || d === 101 || d === 69 || d === 43 || d === 45) at++;
        else break;
      }
      const source = text.slice(start, at);
      const read = Number(source);
      if (!Number.isFinite(read)) outOfRange.push(source);
      else if (String(read) !== source) changed.push(source);
      return { kind: 'number', source };
    }
    // true, false or null
    const word = text.startsWith('true', at)
      ? 'true'
      : text.startsWith('false', at)
        ? 'false'
        : 'null';
    at += word.length;
    return { kind: 'literal', json: word };
  };

  const root = value();
  return {
    root,
    findings: {
      duplicateKeys: [...duplicates].map(([key, count]) => ({ key, count })),
      outOfRange,
      changedByParsing: changed,
    },
  };
}

/**
 * Two-space indented JSON with every object's entries in UTF-16 code unit
 * order of their keys; repeated keys stay, in the order they were written,
 * and numbers stand as written.
 */
export function canonicalJsonSource(node: JsonNode, indent = ''): string {
  switch (node.kind) {
    case 'number':
      return node.source;
    case 'literal':
      return node.json;
    case 'array': {
      if (node.items.length === 0) return '[]';
      const inner = `${indent}  `;
      return `[\n${node.items.map((item) => inner + canonicalJsonSource(item, inner)).join(',\n')}\n${indent}]`;
    }
    case 'object': {
      if (node.entries.length === 0) return '{}';
      const inner = `${indent}  `;
      // Array sort is stable: repeated keys keep their written order.
      const sorted = [...node.entries].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
      const lines = sorted.map(
        ([key, item]) => `${inner}${JSON.stringify(key)}: ${canonicalJsonSource(item, inner)}`,
      );
      return `{\n${lines.join(',\n')}\n${indent}}`;
    }
  }
}
