import { TextMatcherResourceLimitError } from './precisionErrors';

// Lines as the smart strategy sees them: breaks are CRLF, CR, LF, VT, FF,
// NEL, U+2028 and U+2029.

export const SMART_MAX_CODE_UNITS = 8388608;
export const SMART_MAX_LINES = 100000;

export interface SmartLine {
  readonly start: number;
  /** End of the content, where the break starts. */
  readonly contentEnd: number;
  /** End after the break. */
  readonly end: number;
  readonly content: string;
  readonly lineBreak: string;
}

function breakLength(text: string, i: number): number {
  const c = text.charCodeAt(i);
  if (!((c >= 0x0a && c <= 0x0d) || c === 0x85 || c === 0x2028 || c === 0x2029)) return 0;
  return c === 0x0d && text.charCodeAt(i + 1) === 0x0a ? 2 : 1;
}

export function smartLines(text: string, side: 'left' | 'right'): SmartLine[] {
  if (text.length > SMART_MAX_CODE_UNITS) {
    const limit = side === 'left' ? 'smartLeftInputCodeUnits' : 'smartRightInputCodeUnits';
    throw new TextMatcherResourceLimitError(limit, text.length, SMART_MAX_CODE_UNITS);
  }
  const lines: SmartLine[] = [];
  const push = (line: SmartLine) => {
    if (lines.length >= SMART_MAX_LINES) {
      const limit = side === 'left' ? 'smartLeftLines' : 'smartRightLines';
      throw new TextMatcherResourceLimitError(limit, lines.length + 1, SMART_MAX_LINES);
    }
    lines.push(line);
  };
  let start = 0;
  for (let i = 0; i < text.length;) {
    const length = breakLength(text, i);
    if (length === 0) {
      i++;
      continue;
    }
    push({
      start,
      contentEnd: i,
      end: i + length,
      content: text.slice(start, i),
      lineBreak: text.slice(i, i + length),
    });
    i += length;
    start = i;
  }
  if (start < text.length) {
    push({
      start,
      contentEnd: text.length,
      end: text.length,
      content: text.slice(start),
      lineBreak: '',
    });
  }
  return lines;
}
