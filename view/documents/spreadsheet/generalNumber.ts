// A number in the General format, written as LibreOffice shows it.
//
// The library writes General the way a narrow column shows it, in at most 11
// characters: 123456789012 and 123456789013 both become 1.23457E+11, so two
// different codes or amounts would compare as the same text. LibreOffice
// shows the value itself: whole numbers that a double holds exactly in full,
// anything else to 15 significant digits, and a power of ten only where the
// plain form would be too long. The thresholds below are the ones its display
// shows (checked with `soffice --convert-to csv` on a workbook of such values).

/** Whole numbers up to 2^53 are exact in a double and written out in full. */
const EXACT_WHOLE = 2 ** 53;
/** From 10^15 on, a value that is not an exact whole number takes a power of ten. */
const LARGE_EXPONENT = 15;
/** Below 10^-9 a value takes a power of ten. */
const SMALL_EXPONENT = -9;
/** A plain form needing more decimals than this takes a power of ten. */
const MAX_DECIMALS = 16;
const SIGNIFICANT = 15;

/** The digits of `value` to 15 significant digits, without trailing zeros. */
function mantissa(value: number): string {
  return String(Number(value.toPrecision(SIGNIFICANT)));
}

function scientific(value: number): string {
  const [digits, exponent] = value.toExponential(SIGNIFICANT - 1).split('e') as [string, string];
  const shown = digits.includes('.') ? digits.replace(/0+$/u, '').replace(/\.$/u, '') : digits;
  const power = Number(exponent);
  // Positive powers take three digits, negative ones two, as LibreOffice writes them.
  const written = String(Math.abs(power)).padStart(power < 0 ? 2 : 3, '0');
  return `${shown}E${power < 0 ? '-' : '+'}${written}`;
}

/** Plain decimal digits of a number already rounded to 15 significant digits. */
function plain(value: number): string {
  const text = mantissa(value);
  if (!/e/iu.test(text)) return text;
  // Small values print with an exponent in JavaScript; spell the zeros out.
  const [digits, exponent] = text.split(/e/iu) as [string, string];
  const negative = digits.startsWith('-');
  const bare = (negative ? digits.slice(1) : digits).replace('.', '');
  const power = Number(exponent);
  const out =
    power < 0
      ? `0.${'0'.repeat(-power - 1)}${bare}`
      : bare + '0'.repeat(Math.max(0, power - (bare.length - 1)));
  return (negative ? '-' : '') + out;
}

export function generalNumber(value: number): string {
  if (!Number.isFinite(value)) return String(value);
  if (value === 0) return '0';
  const size = Math.abs(value);
  if (Number.isInteger(value) && size < EXACT_WHOLE) return value.toFixed(0);
  // The decimal exponent of the value as written, which a logarithm can miss by one.
  const power = Number(size.toExponential().split('e')[1]);
  if (power >= LARGE_EXPONENT || power < SMALL_EXPONENT) return scientific(value);
  const text = plain(value);
  const decimals = text.includes('.') ? text.length - text.indexOf('.') - 1 : 0;
  return decimals > MAX_DECIMALS ? scientific(value) : text;
}
