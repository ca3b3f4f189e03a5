// Date formats marked for the Japanese locale (`[$-411]`, `[$-ja-JP]`), shown
// the way LibreOffice shows them: weekday names (ddd, aaa → 火; dddd, aaaa →
// 火曜日), month names (mmm → 3月, mmmm → 三月), era names and era years
// (g → R, gg → 令, ggg → 令和, e → 6, ee → 06) and 午前/午後 for AM/PM.
//
// The library formats every other cell; it ignores the locale and writes
// English names, and it knows no eras. Only formats that use one of the
// locale's names are formatted here, so a Japanese-marked format without
// names (yyyy/mm/dd) reads exactly as the library shows it. Anything this
// file does not know (several sections, elapsed hours, conditions) is left
// to the library too.

import { SSF } from '@e965/xlsx';

/** A locale bracket that names Japanese: the LCID 0x0411 (with any calendar bits) or a ja tag. */
const JAPANESE_LOCALE = /\[\$[^\]-]*-(?:[0-9a-f]*0?411|ja(?:-jp)?(?:-[^\]]*)?)\]/iu;

const SHORT_WEEKDAYS = ['日', '月', '火', '水', '木', '金', '土'];
const KANJI_MONTHS = [
  '一月',
  '二月',
  '三月',
  '四月',
  '五月',
  '六月',
  '七月',
  '八月',
  '九月',
  '十月',
  '十一月',
  '十二月',
];

interface Era {
  /** The first day, as year * 10000 + month * 100 + day. */
  readonly from: number;
  readonly firstYear: number;
  readonly letter: string;
  readonly name: string;
}

// The eras of the dates a workbook can hold (serial dates begin in 1900).
const ERAS: readonly Era[] = [
  { from: 20190501, firstYear: 2019, letter: 'R', name: '令和' },
  { from: 19890108, firstYear: 1989, letter: 'H', name: '平成' },
  { from: 19261225, firstYear: 1926, letter: 'S', name: '昭和' },
  { from: 19120730, firstYear: 1912, letter: 'T', name: '大正' },
  { from: 0, firstYear: 1868, letter: 'M', name: '明治' },
];

interface DateParts {
  readonly y: number;
  readonly m: number;
  readonly d: number;
  readonly H: number;
  readonly M: number;
  readonly S: number;
  /** Fraction of a second, 0 ≤ u < 1. */
  readonly u: number;
  /** Weekday, 0 = Sunday. */
  readonly q: number;
}

type Token =
  | { readonly kind: 'text'; readonly text: string }
  | { readonly kind: 'year'; readonly width: number }
  | { readonly kind: 'month' | 'minute'; readonly width: number }
  | { readonly kind: 'day'; readonly width: number }
  | { readonly kind: 'weekday'; readonly long: boolean }
  | { readonly kind: 'era'; readonly width: number }
  | { readonly kind: 'eraYear'; readonly width: number }
  | { readonly kind: 'hour'; readonly width: number }
  | { readonly kind: 'second'; readonly width: number; readonly decimals: number }
  | { readonly kind: 'ampm' };

const pad = (n: number, width: number) => String(n).padStart(width, '0');

function eraOf(parts: DateParts): Era {
  const key = parts.y * 10000 + parts.m * 100 + parts.d;
  return ERAS.find((era) => key >= era.from)!;
}

/** The tokens of one format section, or null for what is left to the library. */
function tokenize(format: string): Token[] | null {
  const tokens: Token[] = [];
  const text = (t: string) => {
    const last = tokens[tokens.length - 1];
    if (last?.kind === 'text') tokens[tokens.length - 1] = { kind: 'text', text: last.text + t };
    else tokens.push({ kind: 'text', text: t });
  };
  let i = 0;
  const run = (ch: string) => {
    let n = 0;
    while (format[i + n]?.toLowerCase() === ch) n++;
    return n;
  };
  while (i < format.length) {
    const ch = format[i]!;
    const lower = ch.toLowerCase();
    if (ch === '"') {
      const end = format.indexOf('"', i + 1);
      if (end < 0) return null;
      text(format.slice(i + 1, end));
      i = end + 1;
    } else if (ch === '\\') {
      text(format[i + 1] ?? '');
      i += 2;
    } else if (ch === '_') {
      text(' ');
      i += 2;
    } else if (ch === '*') {
      i += 2;
    } else if (ch === '[') {
      const end = format.indexOf(']', i);
      if (end < 0) return null;
      const inside = format.slice(i + 1, end);
      // Locale and currency brackets carry a symbol at most; colours draw nothing.
      if (inside.startsWith('$')) text(inside.slice(1).split('-')[0] ?? '');
      // Kanji numerals, elapsed time and conditions are the library's to write.
      else if (!/^[a-z]+\d*$/iu.test(inside) || /^(?:h+|m+|s+|dbnum\d)$/iu.test(inside)) {
        return null;
      }
      i = end + 1;
    } else if (format.slice(i, i + 5).toUpperCase() === 'AM/PM') {
      tokens.push({ kind: 'ampm' });
      i += 5;
    } else if (lower === 'y') {
      const n = run('y');
      // LibreOffice reads three letters as two and a literal.
      if (n === 3) return null;
      tokens.push({ kind: 'year', width: n <= 2 ? 2 : 4 });
      i += n;
    } else if (lower === 'm') {
      const n = run('m');
      tokens.push({ kind: 'month', width: n });
      i += n;
    } else if (lower === 'd') {
      const n = run('d');
      tokens.push(n >= 3 ? { kind: 'weekday', long: n > 3 } : { kind: 'day', width: n });
      i += n;
    } else if (lower === 'a') {
      const n = run('a');
      if (n < 3) return null;
      tokens.push({ kind: 'weekday', long: n > 3 });
      i += n;
    } else if (lower === 'g') {
      const n = run('g');
      tokens.push({ kind: 'era', width: Math.min(3, n) });
      i += n;
    } else if (lower === 'e') {
      const n = run('e');
      tokens.push({ kind: 'eraYear', width: Math.min(2, n) });
      i += n;
    } else if (lower === 'h') {
      const n = run('h');
      tokens.push({ kind: 'hour', width: Math.min(2, n) });
      i += n;
    } else if (lower === 's') {
      const n = run('s');
      i += n;
      let decimals = 0;
      if (format[i] === '.') {
        while (format[i + 1 + decimals] === '0') decimals++;
        if (decimals > 0) i += 1 + decimals;
      }
      tokens.push({ kind: 'second', width: Math.min(2, n), decimals });
    } else if (/[a-z0#?@;]/iu.test(ch)) {
      // Digits placeholders, text, sections and letters without a meaning here.
      return null;
    } else {
      text(ch);
      i += 1;
    }
  }
  // m next to an hour or a second is minutes.
  const dated = tokens.filter((t) => t.kind !== 'text');
  dated.forEach((token, k) => {
    if (token.kind !== 'month' || token.width > 2) return;
    if (dated[k - 1]?.kind === 'hour' || dated[k + 1]?.kind === 'second') {
      const at = tokens.indexOf(token);
      tokens[at] = { kind: 'minute', width: token.width };
    }
  });
  return tokens;
}

/** Whether the format uses one of the names the locale changes. */
function usesLocaleNames(tokens: readonly Token[]): boolean {
  return tokens.some(
    (t) =>
      t.kind === 'weekday' ||
      t.kind === 'era' ||
      t.kind === 'eraYear' ||
      t.kind === 'ampm' ||
      (t.kind === 'month' && t.width >= 3),
  );
}

function render(tokens: readonly Token[], parts: DateParts): string {
  const twelveHour = tokens.some((t) => t.kind === 'ampm');
  let out = '';
  for (const token of tokens) {
    switch (token.kind) {
      case 'text':
        out += token.text;
        break;
      case 'year':
        out += token.width === 2 ? pad(parts.y % 100, 2) : pad(parts.y, 4);
        break;
      case 'month':
        if (token.width <= 2) out += pad(parts.m, token.width);
        else if (token.width === 3) out += `${parts.m}月`;
        else if (token.width === 4) out += KANJI_MONTHS[parts.m - 1];
        else out += KANJI_MONTHS[parts.m - 1]!.charAt(0);
        break;
      case 'minute':
        out += pad(parts.M, token.width);
        break;
      case 'day':
        out += pad(parts.d, token.width);
        break;
      case 'weekday':
        out += SHORT_WEEKDAYS[parts.q]! + (token.long ? '曜日' : '');
        break;
      case 'era': {
        const era = eraOf(parts);
        out += token.width === 1 ? era.letter : token.width === 2 ? era.name[0] : era.name;
        break;
      }
      case 'eraYear':
        out += pad(parts.y - eraOf(parts).firstYear + 1, token.width);
        break;
      case 'hour': {
        const hour = twelveHour ? parts.H % 12 || 12 : parts.H;
        out += pad(hour, token.width);
        break;
      }
      case 'second': {
        out += pad(parts.S, token.width);
        if (token.decimals > 0) {
          const fraction = Math.min(
            Math.round(parts.u * 10 ** token.decimals),
            10 ** token.decimals - 1,
          );
          out += `.${pad(fraction, token.decimals)}`;
        }
        break;
      }
      case 'ampm':
        out += parts.H < 12 ? '午前' : '午後';
        break;
    }
  }
  return out;
}

export type DateFormatter = (serial: number, date1904: boolean) => string | null;

const compiled = new Map<string, DateFormatter | null>();

function compile(format: string): DateFormatter | null {
  if (!JAPANESE_LOCALE.test(format)) return null;
  const tokens = tokenize(format);
  if (tokens === null || !usesLocaleNames(tokens)) return null;
  const seconds = tokens.find((t) => t.kind === 'second');
  const decimals = seconds?.kind === 'second' ? seconds.decimals : 0;
  return (serial, date1904) => {
    // Times read to the shown precision, as the library rounds them.
    const step = 86400 * 10 ** decimals;
    const rounded = Math.round(serial * step) / step;
    const code = SSF.parse_date_code(rounded, { date1904 }) as DateParts | null;
    return code === null ? null : render(tokens, code);
  };
}

/**
 * The text of a number under a format marked for the Japanese locale, or
 * null when the library's own text stands.
 */
export function formatJapaneseDate(format: string, serial: number, date1904: boolean) {
  let formatter = compiled.get(format);
  if (formatter === undefined) {
    formatter = compile(format);
    compiled.set(format, formatter);
  }
  return formatter === null ? null : formatter(serial, date1904);
}
