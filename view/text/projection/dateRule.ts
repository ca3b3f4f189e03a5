import { TextNormalizationRuleError } from './projectionErrors';

// Date rules: each input format is a search for dates written that way, not
// glued to other digits; a match that names a real calendar day is rewritten
// in the output format, anything else is left as it stands.

type Field = 'YYYY' | 'YY' | 'MM' | 'M' | 'DD' | 'D';
type Token = { readonly field: Field } | { readonly literal: string };

// Longer tokens first: at each position the first that matches wins.
const FIELDS: readonly Field[] = ['YYYY', 'YY', 'MM', 'M', 'DD', 'D'];
const PART: Record<Field, 'year' | 'month' | 'day'> = {
  YYYY: 'year',
  YY: 'year',
  MM: 'month',
  M: 'month',
  DD: 'day',
  D: 'day',
};
const DIGITS: Record<Field, string> = {
  YYYY: '([0-9]{4})',
  YY: '([0-9]{2})',
  MM: '([0-9]{2})',
  M: '([0-9]{1,2})',
  DD: '([0-9]{2})',
  D: '([0-9]{1,2})',
};

export interface DateFormat {
  readonly tokens: readonly Token[];
}

/** Parses a format; failures name the rule. */
export function parseDateFormat(format: string, ruleId: string): DateFormat {
  const tokens: Token[] = [];
  const seen = new Set<string>();
  let literal = '';
  let i = 0;
  while (i < format.length) {
    const field = FIELDS.find((candidate) => format.startsWith(candidate, i));
    if (field !== undefined) {
      if (literal !== '') tokens.push({ literal });
      literal = '';
      const part = PART[field];
      if (seen.has(part)) {
        throw new TextNormalizationRuleError(ruleId, `date format repeats ${part}: ${format}`);
      }
      seen.add(part);
      tokens.push({ field });
      i += field.length;
      continue;
    }
    const c = format[i] as string;
    if (/[A-Za-z]/.test(c)) {
      throw new TextNormalizationRuleError(
        ruleId,
        `unsupported date format token "${c}": ${format}`,
      );
    }
    literal += c;
    i++;
  }
  if (literal !== '') tokens.push({ literal });
  if (seen.size !== 3) {
    throw new TextNormalizationRuleError(
      ruleId,
      `date format needs year, month and day: ${format}`,
    );
  }
  return { tokens };
}

function escapeLiteral(text: string): string {
  return text.replace(/[\\^$.*+?()[\]{}|/]/g, '\\$&');
}

export interface DateSearch {
  readonly pattern: RegExp;
  /** Field of each capture group, in order. */
  readonly fields: readonly Field[];
}

/** The search of an input format; "not preceded by a digit" is left to the caller. */
export function dateSearch(format: DateFormat): DateSearch {
  let source = '';
  const fields: Field[] = [];
  for (const token of format.tokens) {
    if ('field' in token) {
      source += DIGITS[token.field];
      fields.push(token.field);
    } else {
      source += escapeLiteral(token.literal);
    }
  }
  source += '(?![0-9])';
  return { pattern: new RegExp(source, 'gu'), fields };
}

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

export interface CalendarDate {
  readonly year: number;
  readonly month: number;
  readonly day: number;
}

/** The date a match names, or null when it is no real day. */
export function matchedDate(search: DateSearch, match: RegExpExecArray): CalendarDate | null {
  let year = -1;
  let month = -1;
  let day = -1;
  search.fields.forEach((field, index) => {
    const value = Number(match[index + 1]);
    if (field === 'YYYY') year = value;
    else if (field === 'YY') year = value < 69 ? 2000 + value : 1900 + value;
    else if (field === 'MM' || field === 'M') month = value;
    else day = value;
  });
  if (month < 1 || month > 12) return null;
  const length = month === 2 && isLeapYear(year) ? 29 : (MONTH_DAYS[month - 1] as number);
  if (day < 1 || day > length) return null;
  return { year, month, day };
}

export function formatDate(format: DateFormat, date: CalendarDate): string {
  let out = '';
  for (const token of format.tokens) {
    if ('literal' in token) {
      out += token.literal;
      continue;
    }
    switch (token.field) {
      case 'YYYY':
        out += String(date.year).padStart(4, '0');
        break;
      case 'YY':
        out += String(date.year % 100).padStart(2, '0');
        break;
      case 'MM':
        out += String(date.month).padStart(2, '0');
        break;
      case 'M':
        out += String(date.month);
        break;
      case 'DD':
        out += String(date.day).padStart(2, '0');
        break;
      case 'D':
        out += String(date.day);
        break;
    }
  }
  return out;
}
