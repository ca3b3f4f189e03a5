/**
 * Timestamps are ISO 8601 date-times with `Z` or a numeric offset. They are compared as
 * instants, so "2024-05-01T09:00:00+09:00" and "2024-05-01T00:00:00Z" are the same moment, and
 * fractional seconds are compared digit by digit rather than rounded to milliseconds.
 */

export interface Instant {
  /** Whole seconds since 1970-01-01T00:00:00Z. */
  readonly seconds: number;
  /** Fraction of the second as decimal digits, without trailing zeros. */
  readonly fraction: string;
}

const PATTERN =
  /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:(Z)|([+-])(\d{2}):(\d{2}))$/;

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

/** Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar). */
function daysFromCivil(year: number, month: number, day: number): number {
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yearOfEra = y - era * 400;
  const dayOfYear = Math.floor((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5) + day - 1;
  const dayOfEra =
    yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

export function parseTimestamp(text: string): Instant | null {
  const match = PATTERN.exec(text);
  if (match === null) return null;
  const [, y, mo, d, h, mi, s, fraction = '', zulu, sign, offH, offM] = match;
  const year = Number(y);
  const month = Number(mo);
  const day = Number(d);
  const hour = Number(h);
  const minute = Number(mi);
  const second = Number(s);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (hour > 23 || minute > 59 || second > 59) return null;
  let offsetSeconds = 0;
  if (zulu === undefined) {
    const offsetHours = Number(offH);
    const offsetMinutes = Number(offM);
    if (offsetHours > 23 || offsetMinutes > 59) return null;
    offsetSeconds = (sign === '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
  }
  const seconds =
    daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
  return { seconds, fraction: fraction.replace(/0+$/, '') };
}

export function isTimestamp(text: string): boolean {
  return parseTimestamp(text) !== null;
}

function instantOf(text: string): Instant {
  const instant = parseTimestamp(text);
  if (instant === null) throw new TypeError(`not an ISO 8601 timestamp: ${JSON.stringify(text)}`);
  return instant;
}

/** Negative, zero or positive as `a` is before, at or after `b`. Throws on a malformed text. */
export function compareTimestamps(a: string, b: string): number {
  const left = instantOf(a);
  const right = instantOf(b);
  if (left.seconds !== right.seconds) return left.seconds < right.seconds ? -1 : 1;
  const width = Math.max(left.fraction.length, right.fraction.length);
  const l = left.fraction.padEnd(width, '0');
  const r = right.fraction.padEnd(width, '0');
  if (l === r) return 0;
  return l < r ? -1 : 1;
}

export function isBefore(a: string, b: string): boolean {
  return compareTimestamps(a, b) < 0;
}

export function sameInstant(a: string | null, b: string | null): boolean {
  if (a === null || b === null) return a === b;
  return compareTimestamps(a, b) === 0;
}

/** The current time as a timestamp, for callers that observe "now". */
export function currentTimestamp(now: Date = new Date()): string {
  return now.toISOString();
}
