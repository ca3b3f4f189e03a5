// The text a text-joining formula stands for, for binary (.xls) workbooks
// whose writer left the result out.
//
// LibreOffice saves the result of a formula whose value is text as the
// number 0 in .xls files (no string result follows it), and recalculates when
// it opens them, so ="合計"&"値" shows 合計値 there while the file says 0.
// Reading that 0 would lose the cell's text. The formulas that yield text by
// their form alone are worked out here: text literals, numbers, references to
// cells of the same sheet, parentheses, & and CONCATENATE/CONCAT over single
// values. Anything else keeps the value the file records.

export type FormulaValue =
  | { readonly kind: 'text'; readonly text: string }
  | { readonly kind: 'number'; readonly value: number }
  | { readonly kind: 'boolean'; readonly value: boolean };

/** The value of the cell at a 0-based position, or null when it has none that can be used. */
export type CellLookup = (row: number, column: number) => FormulaValue | null;

type Token =
  | { readonly kind: 'text'; readonly text: string }
  | { readonly kind: 'number'; readonly value: number }
  | { readonly kind: 'ref'; readonly row: number; readonly column: number }
  | { readonly kind: 'name'; readonly name: string }
  | { readonly kind: 'punct'; readonly char: '&' | '(' | ')' | ',' };

function columnIndex(letters: string): number {
  let n = 0;
  for (const ch of letters) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n - 1;
}

function tokenize(formula: string): Token[] | null {
  const tokens: Token[] = [];
  let i = formula.startsWith('=') ? 1 : 0;
  while (i < formula.length) {
    const ch = formula[i]!;
    if (ch === ' ') {
      i++;
    } else if (ch === '"') {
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
    } else if (ch === '&' || ch === '(' || ch === ')' || ch === ',') {
      tokens.push({ kind: 'punct', char: ch });
      i++;
    } else {
      const rest = formula.slice(i);
      const ref = /^\$?([A-Z]{1,3})\$?(\d{1,7})(?![A-Za-z0-9_.(!:])/u.exec(rest);
      const number = /^\d+(?:\.\d+)?(?:E[+-]?\d+)?/iu.exec(rest);
      const name = /^[A-Z][A-Z0-9.]*(?=\()/iu.exec(rest);
      if (ref) {
        tokens.push({ kind: 'ref', row: Number(ref[2]) - 1, column: columnIndex(ref[1]!) });
        i += ref[0].length;
      } else if (number) {
        tokens.push({ kind: 'number', value: Number(number[0]) });
        i += number[0].length;
      } else if (name) {
        tokens.push({ kind: 'name', name: name[0].toUpperCase() });
        i += name[0].length;
      } else return null;
    }
  }
  return tokens;
}

/** A number joined into text: up to 15 significant digits, as spreadsheets write it. */
function numberText(value: number): string {
  return String(Number(value.toPrecision(15)));
}

function asText(value: FormulaValue): string {
  switch (value.kind) {
    case 'text':
      return value.text;
    case 'number':
      return numberText(value.value);
    case 'boolean':
      return value.value ? 'TRUE' : 'FALSE';
  }
}

class Unsupported extends Error {}

/** The text the formula yields, or null when its result is not certainly text. */
export function evaluateTextFormula(formula: string, lookup: CellLookup): string | null {
  const tokens = tokenize(formula);
  if (tokens === null || tokens.length === 0) return null;
  let at = 0;
  const peek = () => tokens[at];
  const expect = (char: string) => {
    const t = tokens[at++];
    if (t?.kind !== 'punct' || t.char !== char) throw new Unsupported();
  };
  const operand = (): FormulaValue => {
    const t = tokens[at++];
    if (t === undefined) throw new Unsupported();
    switch (t.kind) {
      case 'text':
        return t;
      case 'number':
        return t;
      case 'ref': {
        const value = lookup(t.row, t.column);
        if (value === null) throw new Unsupported();
        return value;
      }
      case 'name': {
        if (t.name !== 'CONCATENATE' && t.name !== 'CONCAT') throw new Unsupported();
        expect('(');
        let text = '';
        for (;;) {
          text += asText(join());
          const next = tokens[at++];
          if (next?.kind !== 'punct') throw new Unsupported();
          if (next.char === ')') break;
          if (next.char !== ',') throw new Unsupported();
        }
        return { kind: 'text', text };
      }
      case 'punct': {
        if (t.char !== '(') throw new Unsupported();
        const inner = join();
        expect(')');
        return inner;
      }
    }
  };
  const join = (): FormulaValue => {
    let value = operand();
    while (peek()?.kind === 'punct' && (peek() as { char: string }).char === '&') {
      at++;
      value = { kind: 'text', text: asText(value) + asText(operand()) };
    }
    return value;
  };
  try {
    const value = join();
    if (at !== tokens.length || value.kind !== 'text') return null;
    return value.text;
  } catch (error) {
    if (error instanceof Unsupported) return null;
    throw error;
  }
}
