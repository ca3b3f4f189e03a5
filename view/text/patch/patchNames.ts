// File names as patches write them: plain, or in double quotes with C-style
// escapes, where octal escapes are the bytes of a UTF-8 name (git quotes
// names with non-ASCII or control characters that way).

const SIMPLE_ESCAPES: Readonly<Record<string, number>> = {
  a: 7,
  b: 8,
  t: 9,
  n: 10,
  v: 11,
  f: 12,
  r: 13,
  '"': 34,
  '\\': 92,
};

const utf8 = new TextDecoder('utf-8');
const utf8Encoder = new TextEncoder();

export interface QuotedName {
  readonly name: string;
  /** Offset just after the closing quote. */
  readonly end: number;
}

/**
 * Reads a quoted name starting at `start` (the opening quote); null when the
 * quote is not closed or an escape is not one a patch writer produces.
 */
export function readQuotedName(text: string, start: number): QuotedName | null {
  if (text[start] !== '"') return null;
  const bytes: number[] = [];
  let i = start + 1;
  while (i < text.length) {
    const c = text[i]!;
    if (c === '"') return { name: utf8.decode(new Uint8Array(bytes)), end: i + 1 };
    if (c !== '\\') {
      for (const byte of utf8Encoder.encode(c)) bytes.push(byte);
      i += 1;
      continue;
    }
    const next = text[i + 1];
    if (next === undefined) return null;
    const simple = SIMPLE_ESCAPES[next];
    if (simple !== undefined) {
      bytes.push(simple);
      i += 2;
      continue;
    }
    const octal = /^[0-7]{3}/.exec(text.slice(i + 1, i + 4));
    if (octal === null) return null;
    const value = parseInt(octal[0], 8);
    if (value > 255) return null;
    bytes.push(value);
    i += 4;
  }
  return null;
}

/** Strips a leading "a/" or "b/" and maps "/dev/null" to the empty name. */
export function cleanPath(name: string): string {
  if (name === '/dev/null') return '';
  if (name.startsWith('a/') || name.startsWith('b/')) return name.slice(2);
  return name;
}

/**
 * The name of a "---"/"+++" header (the text after the marker): quoted, or
 * plain up to a tab that starts the timestamp. Null for a broken quote.
 */
export function headerName(rest: string): string | null {
  if (rest.startsWith('"')) return readQuotedName(rest, 0)?.name ?? null;
  const tab = rest.indexOf('\t');
  return tab === -1 ? rest : rest.slice(0, tab);
}

/** A name after "rename from " and the like: quoted or the rest of the line. */
export function plainOrQuoted(rest: string): string | null {
  return rest.startsWith('"') ? (readQuotedName(rest, 0)?.name ?? null) : rest;
}

/**
 * The two names of a "diff --git" line (the text after "diff --git "). Plain
 * names with spaces are ambiguous; the halves are tried where both name the
 * same file, then at " b/".
 */
export function gitLineNames(rest: string): readonly [string, string] | null {
  if (rest.startsWith('"')) {
    const first = readQuotedName(rest, 0);
    if (first === null || rest[first.end] !== ' ') return null;
    const second = secondName(rest.slice(first.end + 1));
    return second === null ? null : [first.name, second];
  }
  const quoted = rest.indexOf(' "');
  if (quoted !== -1) {
    const second = readQuotedName(rest, quoted + 1);
    return second === null ? null : [rest.slice(0, quoted), second.name];
  }
  if (rest.length % 2 === 1) {
    const middle = (rest.length - 1) / 2;
    const left = rest.slice(0, middle);
    const right = rest.slice(middle + 1);
    if (rest[middle] === ' ' && cleanPath(left) === cleanPath(right)) return [left, right];
  }
  const split = rest.indexOf(' b/');
  if (split !== -1) return [rest.slice(0, split), rest.slice(split + 1)];
  const space = rest.indexOf(' ');
  return space === -1 ? null : [rest.slice(0, space), rest.slice(space + 1)];
}

function secondName(rest: string): string | null {
  return rest.startsWith('"') ? (readQuotedName(rest, 0)?.name ?? null) : rest;
}

const HEADER_TIME =
  /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.\d+)? ([+-])(\d{2})(\d{2})$/;

/**
 * Whether a "---"/"+++" header dates its file at the epoch: how `diff -N`
 * (and so `diff -ruN`) marks a file missing on that side, which GNU patch
 * reads as the file being created or deleted. Time zones count, so
 * "1970-01-01 09:00:00 +0900" is the epoch too.
 */
export function headerDatesEpoch(rest: string): boolean {
  const afterName = rest.startsWith('"') ? (readQuotedName(rest, 0)?.end ?? -1) : 0;
  if (afterName < 0) return false;
  const tab = rest.indexOf('\t', afterName);
  if (tab < 0) return false;
  const m = HEADER_TIME.exec(rest.slice(tab + 1).trim());
  if (m === null) return false;
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number) as [
    number,
    number,
    number,
    number,
    number,
    number,
  ];
  const offset = (m[7] === '-' ? -1 : 1) * (Number(m[8]) * 60 + Number(m[9])) * 60;
  return Date.UTC(year, month - 1, day, hour, minute, second) / 1000 - offset === 0;
}
