// The text a text formula stands for, for binary (.xls) workbooks whose
// writer left the result out.
//
// LibreOffice saves the result of a formula whose value is text as the
// number 0 in .xls files (no string result follows it), and recalculates when
// it opens them, so ="合計"&"値" shows 合計値 there while the file says 0.
// Reading that 0 would lose the cell's text, so the formula is worked out
// here the way LibreOffice works it out: operators, references (to this or
// another sheet) and the text functions people use to build labels. The
// evaluator is total and bounded: anything it is not sure to compute as
// LibreOffice does (an unknown function, an error value, a number it would
// write differently, a comparison whose answer depends on the locale) makes
// the whole formula unknown, and the cell keeps the value the file records.

export type FormulaValue =
  | { readonly kind: 'text'; readonly text: string }
  | { readonly kind: 'number'; readonly value: number }
  | { readonly kind: 'boolean'; readonly value: boolean }
  /** A cell with nothing in it: 0 to arithmetic, an empty text to text. */
  | { readonly kind: 'empty' };

/**
 * The value of the cell at a 0-based position of the named sheet (null: the
 * formula's own sheet), or null when it has none that can be used.
 */
export type CellLookup = (row: number, column: number, sheet: string | null) => FormulaValue | null;

export interface FormulaOptions {
  /** The workbook counts dates from 1904-01-01. */
  readonly date1904?: boolean;
}

/** Excel's own limit on a formula's length; longer ones are not read. */
const MAX_FORMULA_LENGTH = 8192;
/** Nesting of parentheses, function calls and operators. */
const MAX_DEPTH = 64;

type Operator = '&' | '+' | '-' | '*' | '/' | '^' | '=' | '<>' | '<' | '>' | '<=' | '>=';

type Token =
  | { readonly kind: 'text'; readonly text: string }
  | { readonly kind: 'number'; readonly value: number }
  | {
      readonly kind: 'ref';
      readonly sheet: string | null;
      readonly row: number;
      readonly column: number;
    }
  | { readonly kind: 'name'; readonly name: string }
  | { readonly kind: 'op'; readonly op: Operator }
  | { readonly kind: 'punct'; readonly char: '(' | ')' | ',' };

type Node =
  | { readonly kind: 'value'; readonly value: FormulaValue }
  | {
      readonly kind: 'ref';
      readonly sheet: string | null;
      readonly row: number;
      readonly column: number;
    }
  | { readonly kind: 'negate'; readonly operand: Node }
  | { readonly kind: 'binary'; readonly op: Operator; readonly left: Node; readonly right: Node }
  | { readonly kind: 'call'; readonly name: string; readonly args: readonly Node[] };

class Unsupported extends Error {}

function columnIndex(letters: string): number {
  let n = 0;
  for (const ch of letters) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n - 1;
}

// A cell reference not followed by what would make it a range, a name or a call.
const CELL = String.raw`\$?([A-Z]{1,3})\$?(\d{1,7})(?![A-Za-z0-9_.(!:])`;
const QUOTED_SHEET_REF = new RegExp(`^'((?:[^']|'')+)'!${CELL}`, 'u');
const SHEET_REF = new RegExp(`^([^\\s!'"(),&+\\-*/^=<>:;{}\\[\\]]+)!${CELL}`, 'u');
const REF = new RegExp(`^${CELL}`, 'u');
const NUMBER = /^(?:\d+(?:\.\d*)?|\.\d+)(?:E[+-]?\d+)?/iu;
const NAME = /^[A-Z][A-Z0-9.]*(?=\()/iu;
const OPERATOR = /^(?:<>|<=|>=|[&+\-*/^=<>])/u;

function tokenize(formula: string): Token[] | null {
  const tokens: Token[] = [];
  let i = formula.startsWith('=') ? 1 : 0;
  while (i < formula.length) {
    const ch = formula[i]!;
    if (ch === ' ') {
      i++;
      continue;
    }
    if (ch === '"') {
      let text = '';
      let j = i + 1;
      for (;;) {
        if (j >= formula.length) return null;
        if (formula[j] === '"') {
          if (formula[j + 1] !== '"') break;
          text += '"';
          j += 2;
        } else text += formula[j++];
      }
      tokens.push({ kind: 'text', text });
      i = j + 1;
      continue;
    }
    if (ch === '(' || ch === ')' || ch === ',') {
      tokens.push({ kind: 'punct', char: ch });
      i++;
      continue;
    }
    const rest = formula.slice(i);
    let m: RegExpExecArray | null;
    if ((m = QUOTED_SHEET_REF.exec(rest)) || (m = SHEET_REF.exec(rest))) {
      const sheet = m[1]!.replaceAll("''", "'");
      tokens.push({ kind: 'ref', sheet, row: Number(m[3]) - 1, column: columnIndex(m[2]!) });
    } else if ((m = REF.exec(rest))) {
      tokens.push({ kind: 'ref', sheet: null, row: Number(m[2]) - 1, column: columnIndex(m[1]!) });
    } else if ((m = NUMBER.exec(rest))) {
      tokens.push({ kind: 'number', value: Number(m[0]) });
    } else if ((m = NAME.exec(rest))) {
      tokens.push({ kind: 'name', name: m[0].toUpperCase() });
    } else if ((m = OPERATOR.exec(rest))) {
      tokens.push({ kind: 'op', op: m[0] as Operator });
    } else return null;
    i += m[0].length;
  }
  return tokens;
}

// Lowest first: comparisons, &, + -, * /, ^; a leading minus binds tighter
// than ^ (-2^2 is 4), as in the spreadsheet applications.
const LEVELS: readonly (readonly Operator[])[] = [
  ['=', '<>', '<', '>', '<=', '>='],
  ['&'],
  ['+', '-'],
  ['*', '/'],
  ['^'],
];

function parse(tokens: readonly Token[]): Node {
  let at = 0;
  const peek = () => tokens[at];
  const next = () => {
    const t = tokens[at++];
    if (t === undefined) throw new Unsupported();
    return t;
  };
  const isPunct = (t: Token | undefined, char: string) => t?.kind === 'punct' && t.char === char;
  const binary = (level: number, depth: number): Node => {
    if (depth > MAX_DEPTH) throw new Unsupported();
    if (level === LEVELS.length) return unary(depth);
    let left = binary(level + 1, depth + 1);
    for (;;) {
      const t = peek();
      if (t?.kind !== 'op' || !LEVELS[level]!.includes(t.op)) return left;
      at++;
      left = { kind: 'binary', op: t.op, left, right: binary(level + 1, depth + 1) };
    }
  };
  const unary = (depth: number): Node => {
    if (depth > MAX_DEPTH) throw new Unsupported();
    const t = peek();
    if (t?.kind === 'op' && (t.op === '-' || t.op === '+')) {
      at++;
      const operand = unary(depth + 1);
      return t.op === '-' ? { kind: 'negate', operand } : operand;
    }
    return primary(depth);
  };
  const primary = (depth: number): Node => {
    const t = next();
    switch (t.kind) {
      case 'text':
        return { kind: 'value', value: t };
      case 'number':
        return { kind: 'value', value: t };
      case 'ref':
        return t;
      case 'name': {
        next(); // the '(' the name was matched before
        const args: Node[] = [];
        if (isPunct(peek(), ')')) {
          at++;
          return { kind: 'call', name: t.name, args };
        }
        for (;;) {
          args.push(binary(0, depth + 1));
          const sep = next();
          if (isPunct(sep, ')')) return { kind: 'call', name: t.name, args };
          if (!isPunct(sep, ',')) throw new Unsupported();
        }
      }
      case 'op':
        throw new Unsupported();
      case 'punct': {
        if (t.char !== '(') throw new Unsupported();
        const inner = binary(0, depth + 1);
        if (!isPunct(next(), ')')) throw new Unsupported();
        return inner;
      }
    }
  };
  const node = binary(0, 0);
  if (at !== tokens.length) throw new Unsupported();
  return node;
}

/**
 * A number written into text as LibreOffice writes it: at most 15
 * significant digits, in plain decimal notation, and integers in full up to
 * 16 digits (1234567890123456). LibreOffice turns to an exponent somewhere
 * above that (1E+020), so larger numbers, and those below 10^-10, are not
 * worked out.
 */
function numberText(value: number): string {
  if (!Number.isFinite(value)) throw new Unsupported();
  if (value === 0) return '0';
  const abs = Math.abs(value);
  if (Number.isInteger(value) && abs < 1e16) return String(value);
  if (abs >= 1e15 || abs < 1e-10) throw new Unsupported();
  const [mantissa, exponent] = abs.toExponential(14).split('e') as [string, string];
  const digits = mantissa.replace('.', '').replace(/0+$/u, '');
  const point = Number(exponent) + 1;
  // 999999999999999.9 rounds up to 16 digits, past what was measured.
  if (point > 15) throw new Unsupported();
  let text: string;
  if (point <= 0) text = `0.${'0'.repeat(-point)}${digits}`;
  else if (point >= digits.length) text = digits + '0'.repeat(point - digits.length);
  else text = `${digits.slice(0, point)}.${digits.slice(point)}`;
  return value < 0 ? `-${text}` : text;
}

function asText(value: FormulaValue): string {
  switch (value.kind) {
    case 'text':
      return value.text;
    case 'number':
      return numberText(value.value);
    // LibreOffice keeps truth values as the numbers 1 and 0 and joins them so.
    case 'boolean':
      return value.value ? '1' : '0';
    case 'empty':
      return '';
  }
}

function asNumber(value: FormulaValue): number {
  switch (value.kind) {
    case 'number':
      return value.value;
    case 'boolean':
      return value.value ? 1 : 0;
    case 'empty':
      return 0;
    // Text read as a number depends on the application's settings.
    case 'text':
      throw new Unsupported();
  }
}

function finite(value: number): FormulaValue {
  if (!Number.isFinite(value)) throw new Unsupported();
  return { kind: 'number', value };
}

/** Text measured in characters LibreOffice counts the same way (no surrogate pairs). */
function plainText(value: FormulaValue): string {
  const text = asText(value);
  if ([...text].length !== text.length) throw new Unsupported();
  return text;
}

/** A character count argument: truncated, never negative. */
function count(value: FormulaValue): number {
  const n = Math.trunc(asNumber(value));
  if (n < 0 || n > 2 ** 31) throw new Unsupported();
  return n;
}

/** Upper or lower case one character at a time, where that gives one character per character. */
function changeCase(text: string, upper: boolean): string {
  let out = '';
  for (const ch of text) {
    const changed = upper ? ch.toUpperCase() : ch.toLowerCase();
    // ß becomes ẞ in LibreOffice, SS here; Σ's lower case depends on its neighbours.
    if (changed.length !== ch.length || ch === 'Σ') throw new Unsupported();
    out += changed;
  }
  return out;
}

const WIDTH_FORMS = /[\uFF00-\uFFEF]/u;

/**
 * Texts compare without regard to case in workbooks read from .xls files.
 * Ordering is the locale's collation, worked out only for ASCII letters;
 * differences LibreOffice's locale could treat as equal (full-width forms,
 * case outside ASCII) leave the comparison unknown.
 */
function compareTexts(a: string, b: string, ordering: boolean): number {
  if (a === b) return 0;
  const lowerA = a.toLowerCase();
  const lowerB = b.toLowerCase();
  const ascii = /^[\x20-\x7E]*$/u;
  if (ordering) {
    const letters = /^[a-z]*$/u;
    if (!letters.test(lowerA) || !letters.test(lowerB)) throw new Unsupported();
  } else if (!ascii.test(a) || !ascii.test(b)) {
    if (lowerA === lowerB || WIDTH_FORMS.test(a) || WIDTH_FORMS.test(b)) throw new Unsupported();
    return 1;
  }
  return lowerA < lowerB ? -1 : lowerA > lowerB ? 1 : 0;
}

function compare(op: Operator, left: FormulaValue, right: FormulaValue): FormulaValue {
  const textual = (v: FormulaValue) => v.kind === 'text';
  const ordering = op !== '=' && op !== '<>';
  let order: number;
  if (textual(left) || textual(right)) {
    // Numbers against texts follow a rule of their own; only texts (or blanks) are compared here.
    const side = (v: FormulaValue) => (v.kind === 'text' ? v.text : v.kind === 'empty' ? '' : null);
    const a = side(left);
    const b = side(right);
    if (a === null || b === null) throw new Unsupported();
    order = compareTexts(a, b, ordering);
  } else {
    const a = asNumber(left);
    const b = asNumber(right);
    order = a < b ? -1 : a > b ? 1 : 0;
  }
  const result = {
    '=': order === 0,
    '<>': order !== 0,
    '<': order < 0,
    '>': order > 0,
    '<=': order <= 0,
    '>=': order >= 0,
  }[op as '='];
  return { kind: 'boolean', value: result };
}

/** The digits of a non-negative number rounded half away from zero to `places` decimals. */
function roundedDigits(abs: number, places: number): { whole: string; fraction: string } {
  // From its 15 significant digits, as LibreOffice rounds: 1.005 to two places is 1.01.
  const [mantissa, exponent] = abs.toExponential(14).split('e') as [string, string];
  let digits = mantissa.replace('.', '');
  let point = Number(exponent) + 1;
  if (point <= 0) {
    digits = '0'.repeat(1 - point) + digits;
    point = 1;
  }
  const keep = point + places;
  digits = digits.padEnd(keep + 1, '0');
  let kept = BigInt(digits.slice(0, keep));
  if (digits[keep]! >= '5') kept += 1n;
  const text = kept.toString().padStart(keep, '0');
  return { whole: text.slice(0, text.length - places), fraction: text.slice(text.length - places) };
}

const NUMBER_FORMAT = /^(#,##0|0+)(?:\.(0+))?$/u;
const DATE_FORMAT = /^yyyy([/-])mm\1dd$/iu;
const DAY_MS = 86400000;

/**
 * TEXT(value, format) for the formats checked against LibreOffice: fixed
 * digits ("0", "000", "0.00"), thousands ("#,##0", "#,##0.00") and the day
 * of a date ("yyyy/mm/dd", "yyyy-mm-dd"). Null for any other format.
 */
function textFormat(value: number, format: string, date1904: boolean): string | null {
  const number = NUMBER_FORMAT.exec(format);
  if (number) {
    if (!(Math.abs(value) < 1e15)) return null;
    const places = number[2]?.length ?? 0;
    const { whole, fraction } = roundedDigits(Math.abs(value), places);
    const grouped = number[1] === '#,##0';
    let integer = whole.replace(/^0+/u, '').padStart(grouped ? 1 : number[1]!.length, '0');
    if (grouped) integer = integer.replace(/\B(?=(\d{3})+$)/gu, ',');
    const text = places > 0 ? `${integer}.${fraction}` : integer;
    // A number that rounds to zero loses its sign: -0.001 as 0.00 reads 0.00.
    return value < 0 && /[1-9]/u.test(whole + fraction) ? `-${text}` : text;
  }
  const date = DATE_FORMAT.exec(format);
  if (date) {
    // Serial days before March 1900 are counted differently by the applications.
    if (!(value >= (date1904 ? 0 : 61) && value < 2958466)) return null;
    const days = Math.floor(Math.round(value * 86400) / 86400);
    const epoch = date1904 ? Date.UTC(1904, 0, 1) : Date.UTC(1899, 11, 30);
    const day = new Date(epoch + days * DAY_MS);
    const two = (n: number) => String(n).padStart(2, '0');
    const sep = date[1]!;
    return `${day.getUTCFullYear()}${sep}${two(day.getUTCMonth() + 1)}${sep}${two(day.getUTCDate())}`;
  }
  return null;
}

function evaluate(node: Node, lookup: CellLookup, options: FormulaOptions): FormulaValue {
  const value = (n: Node): FormulaValue => evaluate(n, lookup, options);
  switch (node.kind) {
    case 'value':
      return node.value;
    case 'ref': {
      const cell = lookup(node.row, node.column, node.sheet);
      if (cell === null) throw new Unsupported();
      return cell;
    }
    case 'negate':
      return finite(-asNumber(value(node.operand)));
    case 'binary': {
      const left = value(node.left);
      const right = value(node.right);
      switch (node.op) {
        case '&':
          return { kind: 'text', text: asText(left) + asText(right) };
        case '+':
          return finite(asNumber(left) + asNumber(right));
        case '-':
          return finite(asNumber(left) - asNumber(right));
        case '*':
          return finite(asNumber(left) * asNumber(right));
        case '/':
          return finite(asNumber(left) / asNumber(right));
        case '^':
          return finite(asNumber(left) ** asNumber(right));
        default:
          return compare(node.op, left, right);
      }
    }
    case 'call':
      return call(node.name, node.args, value, options);
  }
}

function call(
  name: string,
  args: readonly Node[],
  value: (n: Node) => FormulaValue,
  options: FormulaOptions,
): FormulaValue {
  const arity = (min: number, max: number) => {
    if (args.length < min || args.length > max) throw new Unsupported();
  };
  const arg = (i: number) => value(args[i]!);
  switch (name) {
    case 'IF': {
      arity(2, 3);
      const condition = arg(0);
      if (condition.kind === 'text') throw new Unsupported();
      // Only the branch taken is worked out, as the application does.
      if (asNumber(condition) !== 0) return arg(1);
      return args.length === 3 ? arg(2) : { kind: 'boolean', value: false };
    }
    case 'TEXT': {
      arity(2, 2);
      const number = arg(0);
      const format = arg(1);
      if (number.kind !== 'number' || format.kind !== 'text') throw new Unsupported();
      const text = textFormat(number.value, format.text, options.date1904 === true);
      if (text === null) throw new Unsupported();
      return { kind: 'text', text };
    }
    case 'UPPER':
    case 'LOWER':
      arity(1, 1);
      return { kind: 'text', text: changeCase(asText(arg(0)), name === 'UPPER') };
    case 'LEFT':
    case 'RIGHT': {
      arity(1, 2);
      const text = plainText(arg(0));
      const n = args.length === 2 ? count(arg(1)) : 1;
      const part =
        name === 'LEFT'
          ? text.slice(0, n)
          : n === 0
            ? ''
            : text.slice(Math.max(0, text.length - n));
      return { kind: 'text', text: part };
    }
    case 'MID': {
      arity(3, 3);
      const text = plainText(arg(0));
      const start = Math.trunc(asNumber(arg(1)));
      if (start < 1) throw new Unsupported();
      const n = count(arg(2));
      return { kind: 'text', text: text.slice(start - 1, start - 1 + n) };
    }
    case 'LEN':
      arity(1, 1);
      return { kind: 'number', value: plainText(arg(0)).length };
    case 'CONCATENATE':
      arity(1, 255);
      return { kind: 'text', text: args.map((_, i) => asText(arg(i))).join('') };
    case 'TRIM':
      arity(1, 1);
      // Only the ASCII space: LibreOffice leaves the ideographic space alone.
      return {
        kind: 'text',
        text: asText(arg(0))
          .replace(/^ +| +$/gu, '')
          .replace(/ {2,}/gu, ' '),
      };
    default:
      // CONCAT among them: LibreOffice shows #N/A for it in the .xls files it writes.
      throw new Unsupported();
  }
}

/** The text the formula yields, or null when its result is not certainly text. */
export function evaluateTextFormula(
  formula: string,
  lookup: CellLookup,
  options: FormulaOptions = {},
): string | null {
  if (formula.length > MAX_FORMULA_LENGTH) return null;
  const tokens = tokenize(formula);
  if (tokens === null || tokens.length === 0) return null;
  try {
    const value = evaluate(parse(tokens), lookup, options);
    return value.kind === 'text' ? value.text : null;
  } catch (error) {
    if (error instanceof Unsupported) return null;
    throw error;
  }
}
